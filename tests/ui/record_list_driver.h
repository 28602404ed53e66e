#pragma once

// Drives a record list screen (sales, returns ...) as its user does, in a workspace of either
// storage mode: pushes it on a real navigator, answers its dialogs from a script, reads its
// cards through their roles and clicks their buttons where the delegate draws them.

#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "screens/goods_records/goods_list_screen.h"
#include "screens/money_records/money_list_screen.h"
#include "scripted_form_saves.h"
#include "store_as_left.h"
#include "test_support.h"
#include "views/records/record_card_delegate.h"
#include "views/records/record_filter_sheet.h"
#include "views/records/record_list_model.h"
#include "widget_events.h"
#include "widgets/fields/record_search_field.h"
#include "widgets/lists/pull_to_refresh.h"

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <deque>
#include <memory>

// The dialogs' answers, given in advance, and what the screen asked them.
struct ScriptedDialogs {
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<DayRange>> rangeAnswers;
    std::deque<std::optional<Json>> recordAnswers;

    QStringList confirmTexts;
    QStringList errors;
    QList<DateRangeRequest> rangeRequests;
    QList<RecordDetailRequest> details;
    QList<std::optional<StockRecord>> dialogRecords;
    QList<std::optional<GoodsEntries>> dialogEntries; // the entries put back, per dialog opened
    QList<QList<Product>> dialogProducts;
    QList<std::optional<MoneyRecordFields>> moneyRecords;
    QList<std::optional<MoneyEntries>> moneyEntries; // the entries put back, per dialog opened

    static QCoro::Task<bool> readyBool(bool value) { co_return value; }
    static QCoro::Task<std::optional<DayRange>> readyRange(std::optional<DayRange> value) { co_return value; }
    static QCoro::Task<std::optional<Json>> readyJson(std::optional<Json> value) { co_return value; }

    ListScreenOpener opener() {
        ListScreenOpener o;
        o.confirm = [this](QWidget *, QString, QString text) {
            confirmTexts << text;
            bool answer = false;
            if (!confirmAnswers.empty()) {
                answer = confirmAnswers.front();
                confirmAnswers.pop_front();
            }
            return readyBool(answer);
        };
        o.showError = [this](QWidget *, QString message) { errors << message; };
        o.pickRange = [this](QWidget *, DateRangeRequest request) {
            rangeRequests << request;
            std::optional<DayRange> answer;
            if (!rangeAnswers.empty()) {
                answer = rangeAnswers.front();
                rangeAnswers.pop_front();
            }
            return readyRange(answer);
        };
        o.showDetail = [this](QWidget *, RecordDetailRequest request) { details << request; };
        return o;
    }

    // What a dialog held when its save failed and it stayed open (the answers it gave).
    QList<Json> keptOpen;

    // A dialog's answers through its save as the real dialogs run it (answerThroughSave).
    static QCoro::Task<std::optional<Json>> answerThrough(ScriptedDialogs *dialogs, RecordSave save) {
        return answerThroughSave(&dialogs->recordAnswers, std::move(save), &dialogs->keptOpen);
    }

    MoneyDialogOpener moneyDialog() {
        return [this](QWidget *, QList<Party>, QList<Employee>, std::optional<MoneyRecordFields> record, RecordSave save,
                      std::optional<MoneyEntries> entries, MoneyListsRead) {
            moneyRecords << record;
            moneyEntries << entries;
            return answerThrough(this, std::move(save));
        };
    }

    std::optional<Json> nextRecordAnswer() { return ScriptedPickers::next(recordAnswers); }

    GoodsDialogOpener dialog() {
        return [this](QWidget *, QList<Product> products, QList<Customer>, QList<Supplier>, std::optional<StockRecord> record,
                      RecordSave save, std::optional<GoodsEntries> entries, GoodsListsRead) {
            dialogRecords << record;
            dialogEntries << entries;
            dialogProducts << products;
            return answerThrough(this, std::move(save));
        };
    }
};

// A screen on a navigator in a shown main window.
class ListScreenHost {
public:
    ListScreenHost() {
        window = std::make_unique<MainWindow>();
        window->resize(480, 860);
        navigator = new Navigator(window->pages(), RouteTable::application());
    }
    ~ListScreenHost() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void push(RecordListScreen *page) {
        screen = page;
        navigator->push(page);
        show();
    }
    void pushNamed(const QString &route) {
        QVERIFY(navigator->pushNamed(route));
        screen = qobject_cast<RecordListScreen *>(navigator->top());
        QVERIFY(screen);
        show();
    }
    void show() {
        if (!window->isVisible()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
    }
    // Waits until no loading runs.
    void waitLoaded() { QTRY_VERIFY(!screen->isLoading()); }
    // Waits for `count` more loadings to end.
    void waitLoadings(QSignalSpy &spy, int count) { QTRY_VERIFY(spy.count() >= count); }

    template <typename T>
    T *child(const char *name) const {
        T *w = screen->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            failCase(QStringLiteral("no widget ") + QLatin1String(name));
        return w;
    }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }
    QString count() const { return label("recordCount"); }
    QStringList emptyState() const {
        auto *area = child<QStackedWidget>("listArea");
        if (area->currentWidget()->objectName() != QLatin1String("emptyState"))
            return {};
        return {label("emptyTitle"), label("emptyHint")};
    }
    QString snack() const {
        SnackBar *bar = SnackBar::current(window.get());
        return bar ? bar->message() : QString();
    }

    QAbstractItemModel *shown() const { return screen->shownRecords(); }
    int shownCount() const { return shown()->rowCount(); }
    QList<qint64> shownIds() const {
        QList<qint64> ids;
        for (int i = 0; i < shownCount(); ++i)
            ids << shown()->index(i, 0).data(RecordListModel::IdRole).toLongLong();
        return ids;
    }
    int rowOf(qint64 id) const { return int(shownIds().indexOf(id)); }
    // Title, date and every line of the card of `id`.
    QStringList card(qint64 id) const {
        const QModelIndex index = shown()->index(rowOf(id), 0);
        QStringList out{index.data(RecordListModel::TitleRole).toString(),
                        index.data(RecordListModel::DateTextRole).toString()};
        for (int i = 0; i < index.data(RecordListModel::LineCountRole).toInt(); ++i)
            out << index.data(RecordListModel::lineRole(i)).toString();
        return out;
    }
    QVariant tint(qint64 id) const { return shown()->index(rowOf(id), 0).data(Qt::BackgroundRole); }

    void search(const QString &text) const { screen->searchField()->edit()->setText(text); }
    void toggleRecordIdMode() const { QTest::mouseClick(screen->searchField()->idModeButton(), Qt::LeftButton); }
    void clickTool(const char *name) const { QTest::mouseClick(child<QToolButton>(name), Qt::LeftButton); }
    // Lays the list out (it does so in batches) and brings `index` into view.
    static void settle(QListView *view, const QModelIndex &index) {
        // A relayout the view still has pending must not land between the press and the release.
        QCoreApplication::processEvents();
        view->doItemsLayout();
        QTRY_VERIFY(view->viewport()->rect().intersects(view->visualRect(index)) || (view->scrollTo(index), false));
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(index).center()));
        QCoreApplication::processEvents();
    }
    // Clicks the card button `name` ("edit", "delete") of `id` where the delegate draws it.
    void clickCardButton(qint64 id, const QString &name) const {
        QListView *view = screen->listView();
        const QModelIndex index = shown()->index(rowOf(id), 0);
        QVERIFY(index.isValid());
        settle(view, index);
        const QRect rect = screen->cardDelegate()->buttonRectIn(view, index, name);
        QVERIFY2(!rect.isEmpty(), qPrintable(QStringLiteral("no button ") + name));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void clickCard(qint64 id) const {
        QListView *view = screen->listView();
        const QModelIndex index = shown()->index(rowOf(id), 0);
        settle(view, index);
        const QRect rect = RecordCardDelegate::cardRect(view->visualRect(index));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 20, rect.bottom() - 8));
    }

    std::unique_ptr<MainWindow> window;
    Navigator *navigator = nullptr;
    QPointer<RecordListScreen> screen;
};

// A product of a quantity record: the fields a goods record is stored with.
inline Json goodsFields(const QString &product, double quantity, std::optional<qint64> customer,
                        std::optional<QString> date, std::optional<double> total, const char *dateKey = "saleDate",
                        const char *totalKey = "totalSalePrice") {
    Json f = Json::object();
    f["productName"] = JsonUtils::toStd(product);
    f["quantity"] = quantity;
    f["customerId"] = customer ? Json(*customer) : Json();
    f[dateKey] = date ? Json(JsonUtils::toStd(*date)) : Json();
    f[totalKey] = total ? Json(*total) : Json();
    return f;
}

// Ids as sorted texts, for comparing the shown records whatever their order.
inline QStringList sortedIds(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out;
}

// Deletes every dialog still open at the end of a case; one deleted with another is skipped.
inline void deleteDialogsLeft() {
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            dialogs << w;
    for (const QPointer<QWidget> &dialog : dialogs)
        delete dialog.data();
}

// Pulls a list down past its threshold, as a pull-to-refresh.
inline void pull(QAbstractScrollArea *area) {
    QWidget *viewport = area->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, QPointF(40, 140), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, QPointF(40, 140), Qt::NoButton);
}

// Reloads the screen on `host` by a pull, expects `count` ("共 10000 条记录") and scrolls to the
// end: the screen still has `widgets` widgets, none made per row.
inline void reloadWithNoWidgetPerRow(ListScreenHost &host, const QString &count, qsizetype widgets) {
    QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);
    pull(host.screen->listView());
    host.waitLoadings(loadings, 1);
    QCOMPARE(host.count(), count);
    host.screen->listView()->scrollToBottom();
    QCoreApplication::processEvents();
    QCOMPARE(host.screen->findChildren<QWidget *>().size(), widgets);
}

// Opens the advanced filter sheet of the screen on `host`; nullptr when none shows.
inline RecordFilterSheet *openSheet(ListScreenHost &host) {
    host.clickTool("advancedSearchButton");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<RecordFilterSheet *>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Closes the sheet with "应用筛选" and waits until the screen has applied it.
inline void apply(RecordFilterSheet *sheet) {
    const QPointer<RecordFilterSheet> open(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QTRY_VERIFY(!open);
}

// Chooses the item `text` of the sheet's drop-down `criterion`, as a click on it does.
inline void choose(RecordFilterSheet *sheet, int criterion, const QString &text) {
    QComboBox *combo = sheet->comboBox(criterion);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The workspace, the host and the scripted dialogs of one case of a list screen test.
class ListScreenCase {
protected:
    // A server that answers is never timed out, however loaded the machine: a page of ten
    // thousand records under the sanitizers takes seconds. Most cases read the fake's fixed
    // ids, scripts and request log and keep a fake of their own; a case that only reads and
    // writes through the screen and the API passes TestServer::FromEnvironment and meets the
    // suite's server.
    void setUpWorkspace(StorageMode mode, std::chrono::milliseconds attempt = std::chrono::seconds(60),
                        TestServer choice = TestServer::OwnFake) {
        _ws = std::make_unique<DualModeWorkspace>(mode, choice);
        _ws->useTimeouts(fastTimeouts(attempt));
        _dialogs = ScriptedDialogs();
        _host = std::make_unique<ListScreenHost>();
    }
    void setUpWorkspace(StorageMode mode, TestServer choice) { setUpWorkspace(mode, std::chrono::seconds(60), choice); }
    // A's write of `write` ("…/edit" or "…/delete") on the card of `id`: an edit whose dialog
    // answers `edited`, or a delete confirmed in the delete mode.
    void writeFromCard(qint64 id, const QString &write, const Json &edited) {
        if (write.endsWith(QStringLiteral("edit"))) {
            _dialogs.recordAnswers.push_back(edited);
            _host->clickCardButton(id, QStringLiteral("edit"));
        } else {
            _host->clickTool("deleteModeButton");
            _dialogs.confirmAnswers.push_back(true);
            _host->clickCardButton(id, QStringLiteral("delete"));
        }
    }
    void tearDown() {
        _host.reset();
        deleteDialogsLeft();
        _ws.reset();
    }

    std::unique_ptr<DualModeWorkspace> _ws;
    std::unique_ptr<ListScreenHost> _host;
    ScriptedDialogs _dialogs;
};
