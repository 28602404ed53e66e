#pragma once

// Answers for the wheel and range pickers of a ListScreenOpener, given in advance, and what
// they were asked: for screens and sheets whose pickers are opened through the opener.

#include "views/records/list_screen_opener.h"

#include <QList>

#include <deque>

struct ScriptedPickers {
    std::deque<std::optional<int>> wheelAnswers;
    std::deque<std::optional<DayRange>> rangeAnswers;
    QList<WheelPickRequest> wheelRequests;
    QList<DateRangeRequest> rangeRequests;

    // The next answer of `answers`, none when it has run out.
    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>> &answers) {
        std::optional<T> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return answer;
    }
    template <typename T>
    static QCoro::Task<T> ready(T value) {
        co_return value;
    }

    // An opener whose pickers answer from this script (it must outlive the opener's use).
    ListScreenOpener opener() {
        ListScreenOpener o;
        o.pickWheel = [this](QWidget *, WheelPickRequest r) {
            wheelRequests << r;
            return ready(next(wheelAnswers));
        };
        o.pickRange = [this](QWidget *, DateRangeRequest r) {
            rangeRequests << r;
            return ready(next(rangeAnswers));
        };
        return o;
    }
};
