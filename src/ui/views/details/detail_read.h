#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// A record of a detail dialog as stored now: the header's subtitle and the fields, in the form
// and key order of those the dialog was opened with.
struct DetailRecord {
    QString subtitle;
    Json data;
};

// Reads the record of a detail dialog anew when the dialog opens: none when it is gone. The
// task it gives holds what it uses (the dialog may close before it ends).
using DetailRead = std::function<QCoro::Task<std::optional<DetailRecord>>()>;
