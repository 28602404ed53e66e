#pragma once

// A scripted add or edit dialog that saves as the real ones do (RecordFormSave): each answer
// given in advance is saved, and one whose save failed keeps the dialog open for the next
// answer (none: cancelled).

#include "scripted_pickers.h"
#include "utils/json_utils.h"
#include "widgets/fields/record_form_save.h"

#include <QList>

#include <QCoroTask>

#include <deque>
#include <optional>

// Runs `save` on the answers of `answers` until one goes through or they run out; the answers
// whose save failed are added to `keptOpen` (what the dialog held when it stayed open).
inline QCoro::Task<std::optional<Json>> answerThroughSave(std::deque<std::optional<Json>> *answers, RecordSave save,
                                                          QList<Json> *keptOpen) {
    for (;;) {
        std::optional<Json> answer = ScriptedPickers::next(*answers);
        if (!answer || !save)
            co_return answer;
        const bool saved = co_await save(*answer);
        if (saved)
            co_return answer;
        *keptOpen << *answer;
    }
}
