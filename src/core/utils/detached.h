#pragma once

#include <QString>

#include <QCoroTask>

// Runs a task that nobody waits for (a timer tick, a side task started at start-up): its
// failure reaches no caller, so it is printed here as one console line, `failurePrefix`
// followed by the failure's text, and goes no further.
//
// The returned task may be dropped (the work goes on) or awaited (it never throws).
QCoro::Task<> detached(QCoro::Task<> task, QString failurePrefix);
