#pragma once

#include "styling/material_colors.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "views/details/detail_read.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// What a record detail dialog is opened with.
struct RecordDetailRequest {
    QString entityType; // "sale"
    QString typeLabel;  // "销售"
    qint64 recordId = 0;
    QString title;
    Json recordData; // as the list holds it
    MaterialSwatch colour;
    // The record as stored now, read when the dialog opens; none: the list's copy alone.
    DetailRead readNow = {};
};

// What a date-range picker is opened with.
struct DateRangeRequest {
    QDate earliest;
    QDate latest;
    std::optional<DayRange> initial;
    QColor accent;
    Clock clock = systemClock();
    // Without `initial`: the last 30 days preselected, or (false) no range at all.
    bool preselectLast30Days = true;
};

// What a wheel picker is opened with: its title, the texts and the index it starts on.
struct WheelPickRequest {
    QString title;
    QStringList labels;
    int startIndex = 0;
    QColor accent;
};

// How a list screen opens the dialogs whose answers decide what it does next: the delete
// confirmation, the error dialog, the date-range picker, the wheel picker and the record
// detail dialog. Screens
// take one in their constructor, the real dialogs by default (`standard`); tests hand in their
// own answers ("yes", "no", "this range") and read what was asked.
struct ListScreenOpener {
    // True for "确认".
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString text)> confirm;
    // The same with its own look: a deletion that warns of the records that name a party.
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString text, ConfirmDialog::Look look)>
        confirmWithLook;
    // A question that rests on a failed read: "确认", "重试" (read again and ask anew) or no.
    std::function<QCoro::Task<ConfirmAnswer>(QWidget *context, QString title, QString text, ConfirmDialog::Look look)>
        confirmOrRetry;
    // The error dialog "操作失败" with the message.
    std::function<void(QWidget *context, QString message)> showError;
    // The confirmed range, or none.
    std::function<QCoro::Task<std::optional<DayRange>>(QWidget *context, DateRangeRequest request)> pickRange;
    std::function<void(QWidget *context, RecordDetailRequest request)> showDetail;
    // The index confirmed with "确定", or none.
    std::function<QCoro::Task<std::optional<int>>(QWidget *context, WheelPickRequest request)> pickWheel;

    // The real dialogs: ConfirmDialog, ErrorDialog, DateRangePicker, RecordDetailDialog,
    // WheelPickerDialog.
    static ListScreenOpener standard();
};
