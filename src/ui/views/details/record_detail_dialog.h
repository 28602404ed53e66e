#pragma once

#include "views/details/detail_dialog_base.h"

// One transaction record in full, opened by the list screens when a record card is tapped:
// a header in the record kind's colour, every field with its Chinese label (the system fields
// on request), name lookups for the fields that refer to a party, product or the creator, and
// the record's operation history, whose entries open in a LogDetailSubDialog. It only reads:
// it changes no data and returns no result.
//
// The history is loaded once, started by the constructor; the dialog may be closed before it
// (or a lookup) answers, and then nothing more happens.
class RecordDetailDialog : public DetailDialogBase {
    Q_OBJECT
public:
    // `recordData` is the record's toJson map in its key order, as the list holds it;
    // `entityType` its audit-log entity type ("sale"), `typeLabel` its kind ("销售"); `readNow`
    // reads it as stored now (DetailDialogBase::readAfresh), none to show the list's copy alone.
    RecordDetailDialog(const QString &entityType, const QString &typeLabel, qint64 recordId, const QString &title,
                       Json recordData, const MaterialSwatch &color, QWidget *context, DetailRead readNow = {});

    // Shows a new dialog over `context`; it deletes itself once closed.
    static RecordDetailDialog *open(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                    const QString &title, Json recordData, const MaterialSwatch &color, QWidget *context,
                                    DetailRead readNow = {});

protected:
    bool hasLookup(const QString &key, const Json &value) const override;
    QString lookupToolTip(const QString &key) const override;
    QCoro::Task<> lookup(QString key, qint64 id) override;
    QString changeSummary(const Json &changes) const override;
};
