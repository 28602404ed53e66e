#pragma once

// What the product detail, records and statement tests share: a fixed clock, a scripted
// date-range picker, the figures of a summary strip, the texts of a table's rows, a record
// stored straight into the workspace, more records than one page holds, and a host window for
// the screen.

#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "screen_dialogs.h"
#include "test_support.h"
#include "utils/read_all_pages.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/summary_strip.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <chrono>
#include <memory>

namespace RecordsFixture {

inline const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));

inline Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// The picker's answers, in order, and what it was asked.
struct ScriptedRanges {
    QList<std::optional<DayRange>> answers;
    QList<DateRangeRequest> requests;
};
inline DateRangeOpener scriptedOpener(std::shared_ptr<ScriptedRanges> script) {
    return [script](QWidget *, DateRangeRequest request) -> QCoro::Task<std::optional<DayRange>> {
        script->requests.append(request);
        co_return script->answers.isEmpty() ? std::nullopt : script->answers.takeFirst();
    };
}

inline DayRange days(int firstMonth, int firstDay, int lastMonth, int lastDay) {
    return DayRange::custom(QDate(2024, firstMonth, firstDay), QDate(2024, lastMonth, lastDay));
}

// Stored straight into the store with a fixed id.
inline qint64 &nextRecordId() {
    static qint64 id = 5000;
    return id;
}
inline void store(DualModeWorkspace &ws, const char *collection, Json fields) {
    fields["id"] = ++nextRecordId();
    ws.insertRecord(QString::fromLatin1(collection), std::move(fields));
}

// Whole-list reads made while a storePastOnePage result lives ask for pages of 250: reading
// past the first page is the same work as with pages of 10,000, and 251 rows are still more
// than a screen has widgets, so a widget per row would show.
inline constexpr int kPastOnePage = 251;

// Stores kPastOnePage records, one more than a page, each by a call of `store`, and keeps
// whole-list reads at that page size while the returned object lives.
template <typename Store>
[[nodiscard]] std::unique_ptr<FullReadPageSize> storePastOnePage(DualModeWorkspace &ws, Store store) {
    if (ws.isLocal())
        execNow(QStringLiteral("PRAGMA synchronous = OFF"));
    auto pages = std::make_unique<FullReadPageSize>(kPastOnePage - 1);
    for (int i = 0; i < kPastOnePage; ++i)
        store();
    return pages;
}

inline QStringList figureTexts(SummaryStrip *strip) {
    QStringList out;
    for (QLabel *label : strip->findChildren<QLabel *>(QStringLiteral("summaryItemValue")))
        out << label->text();
    return out;
}
inline QStringList figureLabels(SummaryStrip *strip) {
    QStringList out;
    for (QLabel *label : strip->findChildren<QLabel *>(QStringLiteral("summaryItemLabel")))
        out << label->text();
    return out;
}
inline QLabel *figure(SummaryStrip *strip, const QString &label) {
    const QList<QLabel *> labels = strip->findChildren<QLabel *>(QStringLiteral("summaryItemLabel"));
    const QList<QLabel *> values = strip->findChildren<QLabel *>(QStringLiteral("summaryItemValue"));
    for (int i = 0; i < labels.size(); ++i)
        if (labels.at(i)->text() == label)
            return values.at(i);
    return nullptr;
}

inline QStringList rowTexts(const QAbstractItemModel *model, int row, const QModelIndex &parent = {}) {
    QStringList out;
    for (int c = 0; c < model->columnCount(parent); ++c)
        out << model->index(row, c, parent).data().toString();
    return out;
}
inline QStringList columnTexts(const QAbstractItemModel *model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}
// The "类型" column of a records table, without its total row.
inline QStringList typesOf(const QAbstractItemModel *model) {
    QStringList types = columnTexts(model, 1);
    types.removeLast();
    return types;
}

inline std::unique_ptr<QWidget> hostWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1100, 800);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("host window not exposed");
    return window;
}

inline void clickBox(QWidget *screen, const char *name) {
    QWidget *box = screen->findChild<QWidget *>(QLatin1String(name));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
}

} // namespace RecordsFixture
