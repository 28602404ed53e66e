#pragma once

// Reading and pressing the parts of the record and entity detail dialogs as their user does:
// the labels by name, the field rows and their lookup buttons, the system-field switch, the
// history once loaded, the lookup dialogs opened over them, and the one history request.

#include "fake_business_server.h"
#include "utils/json_utils.h"
#include "views/details/name_lookup_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace DetailDialogDriver {

// An audit "changes" map of `keys` in their order.
inline Json changesOf(std::initializer_list<const char *> keys) {
    Json changes = Json::object();
    for (const char *key : keys)
        changes[key] = {{"old", 1}, {"new", 2}};
    return changes;
}

inline QStringList texts(QWidget *root, const char *name) {
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name)))
        out << label->text();
    return out;
}

inline QString text(QWidget *root, const char *name) {
    auto *label = root ? root->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// The whole texts of labels that show them cut ("entrySummary").
inline QStringList accessibleNames(QWidget *root, const char *name) {
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name)))
        out << label->accessibleName();
    return out;
}

inline QList<QWidget *> fieldRows(QWidget *dialog) { return dialog->findChildren<QWidget *>(QStringLiteral("fieldRow")); }

inline QWidget *fieldRow(QWidget *dialog, const QString &key) {
    for (QWidget *row : fieldRows(dialog))
        if (row->property("fieldKey").toString() == key)
            return row;
    return nullptr;
}

inline QToolButton *lookupButton(QWidget *dialog, const QString &key) {
    QWidget *row = fieldRow(dialog, key);
    return row ? row->findChild<QToolButton *>(QStringLiteral("lookupButton")) : nullptr;
}

inline void toggleFields(QWidget *dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("toggleFieldsButton")), Qt::LeftButton);
}

inline void waitForHistory(QWidget *dialog) { QTRY_VERIFY(dialog->findChild<QLabel *>(QStringLiteral("historyCount"))); }

inline QList<NameLookupDialog *> lookupDialogs() {
    QList<NameLookupDialog *> out;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<NameLookupDialog *>(widget); d && d->isVisible())
            out << d;
    return out;
}

// The history was asked for once, for `entityType` `entityId`, 100 entries, no page.
inline void verifyHistoryRequest(FakeBusinessServer &server, const QString &entityType, const QString &entityId) {
    const QList<FakeRequest> asked = server.requestsTo("GET", QStringLiteral("/api/audit-logs"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().queryValue(QStringLiteral("entity_type")), entityType);
    QCOMPARE(asked.first().queryValue(QStringLiteral("entity_id")), entityId);
    QCOMPARE(asked.first().queryValue(QStringLiteral("page_size")), QStringLiteral("100"));
    QVERIFY(asked.first().queryValue(QStringLiteral("page")).isEmpty());
}

} // namespace DetailDialogDriver
