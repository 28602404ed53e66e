#pragma once

#include "utils/load_generation.h"

#include <QWidget>

#include <QCoroTask>

#include <chrono>

class LoadStateView;

// A policy page of the about screen (user agreement, privacy policy): its Markdown text from
// the business server, loaded afresh at every opening, with "重试" after a failure. Links in the
// text do nothing.
class PolicyScreen : public QWidget {
    Q_OBJECT
public:
    PolicyScreen(QString title, QString apiPath, QWidget *parent = nullptr);
    PolicyScreen(QString title, QString apiPath, std::chrono::milliseconds timeout, QWidget *parent = nullptr);

    bool isLoading() const { return _isLoading; }

private:
    QCoro::Task<> _loadContent();

    QString _title;
    QString _apiPath;
    std::chrono::milliseconds _timeout;
    bool _isLoading = true;
    LoadGeneration _loads;
    LoadStateView *_view;
};
