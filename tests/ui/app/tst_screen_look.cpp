// What every screen shows, checked as a user would look at it: every route and the dialogs,
// pop-ups and drop-down lists they open, in a server workspace with a small shop, at the
// offscreen platform's 800x600. No text cut, nothing outside its parent, no English from Qt.
// (scripts/gallery.sh walks the same screens at three sizes and writes their pictures.)
#include "look_check.h"
#include "look_check_parts.h"
#include "screen_tour.h"
#include "test_support.h"

#include "models/app_style.h"
#include "services/app_style_service.h"

#include "styling/drop_down_placement.h"
#include "styling/focus_ring_style.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QFrame>
#include <QLayout>
#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTableWidget>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Takes the focus from `from` to `to` by a queued call each time `from` gets it.
struct FocusTaker : QObject {
    FocusTaker(QWidget *from, QWidget *to) : to(to) { from->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::FocusIn) {
            ++took;
            QMetaObject::invokeMethod(to, [w = to] { w->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        }
        return false;
    }
    QPointer<QWidget> to;
    int took = 0;
};

// A row painted by a delegate of its own, as every card list paints its rows: no label holds its
// texts, only the model does.
struct CardPainter : QStyledItemDelegate {
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        painter->drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, 32}; }
};

// One fault planted on a small window, the rule that finds it, and its mending. `plant` builds
// the fault on `window` and returns the widget it is about; `mend` takes the fault away.
struct PlantedFault {
    const char *rule;
    // What the rule's line says, besides the widget's name.
    const char *says;
    std::function<QWidget *(QWidget *window)> plant;
    std::function<void(QWidget *planted)> mend;
};

// Planted widgets take no focus: the focus check would name them for its own reasons.
template <typename W>
W *planted(W *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    w->setFocusPolicy(Qt::NoFocus);
    if (QWidget *parent = w->parentWidget(); parent && parent->isWindow() && parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

const QList<PlantedFault> &plantedFaults() {
    static const QList<PlantedFault> faults = {
        {"comboText", "drop-down's chosen text cut",
         [](QWidget *window) {
             auto *combo = planted(new QComboBox(window), "supplierFilter");
             combo->addItem(QStringLiteral("绿源种业有限公司（城东门店）"));
             combo->setFixedWidth(90);
             return combo;
         },
         [](QWidget *w) { w->setFixedWidth(380); }},
        {"checkText", "check box text cut",
         [](QWidget *window) {
             auto *box = planted(new QCheckBox(QStringLiteral("显示在线设备提示"), window), "presenceBox");
             box->setFixedWidth(40);
             return box;
         },
         [](QWidget *w) { w->setFixedWidth(300); }},
        {"headerText", "table heading cut",
         [](QWidget *window) {
             auto *table = planted(new QTableWidget(2, 2, window), "statementTable");
             table->setHorizontalHeaderLabels({QStringLiteral("经办人姓名"), QStringLiteral("金额")});
             table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
             table->horizontalHeader()->resizeSection(0, 24);
             table->setFixedHeight(120);
             return table;
         },
         [](QWidget *w) { static_cast<QTableWidget *>(w)->horizontalHeader()->resizeSection(0, 200); }},
        {"contrast", "a contrast of",
         [](QWidget *window) {
             auto *label = planted(new QLabel(QStringLiteral("暂无备份"), window), "emptyTitle");
             label->setStyleSheet(QStringLiteral("color: #F5F5F5;"));
             return label;
         },
         [](QWidget *w) { w->setStyleSheet(QStringLiteral("color: #616161;")); }},
        {"handPlaced", "laid over",
         [](QWidget *window) {
             auto *canvas = planted(new QWidget(window), "chipCanvas");
             canvas->setFixedSize(360, 90);
             auto *first = planted(new QLabel(QStringLiteral("成员: 3"), canvas), "membersChip");
             first->setGeometry(10, 10, 90, 24);
             auto *second = planted(new QLabel(QStringLiteral("在线: 2"), canvas), "onlineChip");
             second->setGeometry(14, 14, 90, 24);
             return second;
         },
         [](QWidget *w) { w->move(10, 50); }},
        {"barIconColour", "where the style draws its title bar's icons",
         [](QWidget *window) {
             auto *bar = new PageAppBar(QStringLiteral("进账"), window);
             window->layout()->addWidget(bar);
             bar->setStyleSheet(QStringLiteral("#appBar { background: #4CAF50; }"));
             bar->backButton()->setIcon(MaterialIcons::icon("arrow_back", Qt::white, 24));
             auto *sort = planted(new QToolButton(bar), "sortButton");
             // Dark enough for 3:1 on the green, yet not the white the material bar's icons are.
             sort->setIcon(MaterialIcons::icon("sort", QColor(0x42, 0x42, 0x42), 22));
             bar->addTrailingWidget(sort);
             return sort;
         },
         [](QWidget *w) { static_cast<QToolButton *>(w)->setIcon(MaterialIcons::icon("sort", Qt::white, 22)); }},
        {"programEnglish", "English text",
         [](QWidget *window) { return planted(new QLabel(QStringLiteral("Loading..."), window), "loadingText"); },
         [](QWidget *w) { static_cast<QLabel *>(w)->setText(QStringLiteral("加载中...")); }},
        {"focusMark", "shows no sign of it",
         [](QWidget *window) {
             // A tappable row ("立即备份"), reached by Tab, drawn alike with the focus and without.
             auto *row = planted(new QFrame(window), "backupNowRow");
             row->setFocusPolicy(Qt::StrongFocus);
             row->setFixedHeight(48);
             row->setStyleSheet(QStringLiteral("QFrame { border: 2px solid transparent; background: white; }"));
             return row;
         },
         [](QWidget *w) {
             w->setStyleSheet(QStringLiteral("QFrame { border: 2px solid transparent; background: white; }"
                                             "QFrame:focus { border-color: #28A745; }"));
         }},
        {"delegateText", "a row paints English",
         [](QWidget *window) {
             auto *list = planted(new QListView(window), "backupList");
             auto *model = new QStandardItemModel(list);
             model->appendRow(new QStandardItem(QStringLiteral("今天 10:24")));
             model->appendRow(new QStandardItem(QStringLiteral("Loading...")));
             list->setModel(model);
             list->setItemDelegate(new CardPainter(list));
             list->setFixedHeight(120);
             return list;
         },
         [](QWidget *w) {
             auto *model = static_cast<QStandardItemModel *>(static_cast<QListView *>(w)->model());
             model->item(1)->setText(QStringLiteral("加载中..."));
         }},
    };
    return faults;
}

// Leaves one rule of the look check out while it lives.
struct RuleLeftOut {
    explicit RuleLeftOut(const char *rule) : rule(QString::fromLatin1(rule)) { LookCheckParts::setRuleOff(this->rule, true); }
    ~RuleLeftOut() { LookCheckParts::setRuleOff(rule, false); }
    QString rule;
};

} // namespace

class TstScreenLook : public QObject {
    Q_OBJECT
private slots:
    // The check itself: each kind of fault on a small window of its own, and what is not one.
    void checkFindsWhatAUserSees();
    // Each rule and its planted fault: left out, the fault goes unseen; in, it is found; mended,
    // nothing is.
    void everyRuleFindsItsPlantedFault_data();
    void everyRuleFindsItsPlantedFault();
    void checkFindsListsElisionAndFocusFaults();
    // After the one above: this one installs the application's placement of lists.
    void checkFindsListsOverAnswersWithoutEdgesAndWindowsOffScreen();
    void checkFindsFormsCutAtTheirEdgeAndChipsOverRows();
    void checkFindsCaptionsWithoutFieldsAndFaintBarIcons();
    void checkFindsListsOverTitlesAndForFieldsOutOfSight();
    void formsScrolledToAnOpenListShowNoCaptionAlone();
    void everyScreenLooksRight_data();
    void everyScreenLooksRight();
};

void TstScreenLook::checkFindsWhatAUserSees() {
    QWidget window;
    window.resize(300, 270);
    auto *cut = new QLabel(QStringLiteral("请先在设置中配置您的DeepSeek API Key。"), &window);
    cut->setGeometry(0, 0, 60, 30);
    auto *elided = new QLabel(QStringLiteral("请先在…"), &window);
    elided->setToolTip(QStringLiteral("请先在设置中配置您的DeepSeek API Key。"));
    elided->setGeometry(0, 40, 60, 30);
    auto *outside = new QPushButton(QStringLiteral("知道了"), &window);
    outside->setGeometry(260, 150, 100, 40);
    auto *english = new QPushButton(QStringLiteral("&Cancel"), &window);
    english->setGeometry(0, 80, 120, 40);
    auto *view = new QTextBrowser(&window);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMarkdown(QStringLiteral("## 升级内容\n\n- 一\n- 二\n- 三\n"));
    view->setGeometry(150, 0, 140, 30);
    auto *editor = new QPlainTextEdit(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八"), &window);
    editor->setGeometry(0, 200, 140, 60);
    auto *counter = new QLabel(QStringLiteral("15/200"), editor);
    counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    counter->setGeometry(90, 30, 50, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString faults = LookCheck::faults(&window).join(QLatin1Char('\n'));
    QVERIFY2(faults.contains(QStringLiteral("text cut")) && faults.contains(QStringLiteral("DeepSeek")), qPrintable(faults));
    QVERIFY2(!faults.contains(QStringLiteral("请先在…")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("drawn outside its parent")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("English: \"&Cancel\"")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("text view cut")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("covered by the scroll bar")), qPrintable(faults));

    // The same widgets with room enough, and clear of one another: nothing to report.
    cut->setGeometry(0, 0, 290, 30);
    outside->setGeometry(0, 130, 100, 40);
    english->setText(QStringLiteral("取消"));
    view->setGeometry(150, 40, 140, 200);
    counter->move(10, 30);
    view->setFixedHeight(qCeil(view->document()->size().height()) + 2 * view->frameWidth());
    window.resize(300, qMax(270, view->y() + view->height()));
    QTRY_VERIFY2(LookCheck::faults(&window).isEmpty(), qPrintable(LookCheck::faults(&window).join(QLatin1Char('\n'))));
}

void TstScreenLook::everyRuleFindsItsPlantedFault_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < plantedFaults().size(); ++i)
        QTest::newRow(plantedFaults().at(i).rule) << i;
}

void TstScreenLook::everyRuleFindsItsPlantedFault() {
    QFETCH(int, index);
    const PlantedFault &fault = plantedFaults().at(index);
    // The title bar's icons take the colour of the material style's bar: white.
    const AppStyle style = AppStyleService::instance().currentStyle();
    await(AppStyleService::instance().setStyle(AppStyle::material));
    const auto restoreStyle = qScopeGuard([style] { await(AppStyleService::instance().setStyle(style)); });

    QWidget window;
    window.setObjectName(QStringLiteral("plantedWindow"));
    window.setAutoFillBackground(true);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    auto *column = new QVBoxLayout(&window);
    QWidget *plantedOn = fault.plant(&window);
    column->addStretch(1);
    window.resize(420, 260);
    window.show();
    // Active: only the active window's controls take the focus the focus check gives them.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString name = plantedOn->objectName();
    const auto found = [&] {
        QStringList lines;
        for (const QString &line : LookCheck::faults(&window))
            if (line.contains(name))
                lines << line;
        return lines;
    };

    {
        const RuleLeftOut off(fault.rule);
        QVERIFY2(found().isEmpty(), qPrintable(QStringLiteral("found without its rule:\n") + found().join(QLatin1Char('\n'))));
    }
    QTRY_VERIFY2(!found().isEmpty(), qPrintable(LookCheck::faults(&window).join(QLatin1Char('\n'))));
    QVERIFY2(found().join(QLatin1Char('\n')).contains(QString::fromLatin1(fault.says)), qPrintable(found().join(QLatin1Char('\n'))));

    fault.mend(plantedOn);
    QTRY_VERIFY2(found().isEmpty(), qPrintable(found().join(QLatin1Char('\n'))));
}

// A list over its dialog's "保存" and "取消" without an edge, and a window larger than the
// screen, are faults; the list as the application opens it (placed, with an edge) is not.
void TstScreenLook::checkFindsListsOverAnswersWithoutEdgesAndWindowsOffScreen() {
    DropDownPlacement::install();
    QDialog dialog;
    dialog.resize(320, 260);
    auto *column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(QStringLiteral("经办人"), &dialog));
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("handlerPicker"));
    for (int i = 0; i < 12; ++i)
        combo->addItem(QStringLiteral("经办人 %1").arg(i + 1));
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; } QComboBoxPrivateContainer { background: white; } "
                                        "QComboBox QAbstractItemView { border: none; background: white; "
                                        "selection-background-color: #D4EDDA; selection-color: black; }"));
    column->addWidget(combo);
    column->addStretch(1);
    const DialogButtonRow answers = makeDialogButtonRow(&dialog, {QStringLiteral("保存"), "saveButton", "raisedButton"},
                                                        {QStringLiteral("取消"), "cancelButton", "textButton"});
    column->addWidget(answers.row);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto faultsWith = [](const QString &what) {
        QStringList found;
        for (const QString &fault : LookCheck::faultsOfAllWindows())
            if (fault.contains(what))
                found << fault;
        return found.join(QLatin1Char('\n'));
    };
    const auto openList = [combo] {
        combo->showPopup();
        QWidget *list = nullptr;
        for (QWidget *child : combo->findChildren<QWidget *>())
            if (child->inherits("QComboBoxPrivateContainer"))
                list = child;
        return list;
    };

    // As the application opens it: clear of the answers and the caption, with an edge.
    QWidget *list = openList();
    QTRY_VERIFY(list && list->isVisible());
    for (const char *what : {"covers the dialog's", "without an edge", "drop-down list shows", "larger than"})
        QVERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));

    // Laid over the answers, its edge taken off: both are found.
    auto *frame = qobject_cast<QFrame *>(list);
    QVERIFY(frame);
    frame->setFrameStyle(QFrame::NoFrame);
    frame->layout()->setContentsMargins(0, 0, 0, 0);
    list->move(list->x(), answers.row->mapToGlobal(QPoint(0, 0)).y() - 20);
    QVERIFY2(faultsWith(QStringLiteral("covers the dialog's")).contains(QStringLiteral("saveButton")),
             qPrintable(LookCheck::faultsOfAllWindows().join(QLatin1Char('\n'))));
    QVERIFY(faultsWith(QStringLiteral("without an edge")).contains(QStringLiteral("handlerPicker")));
    combo->hidePopup();

    const QRect screen = dialog.screen()->availableGeometry();
    dialog.resize(screen.width() + 100, screen.height() + 50);
    QTRY_VERIFY(faultsWith(QStringLiteral("larger than")).contains(QStringLiteral("QDialog")));
}

// An open list's chosen row unreadable and hanging out of its window, a text elided in a label
// wide enough for it, a button that takes the focus without showing it; then each mended.
void TstScreenLook::checkFindsListsElisionAndFocusFaults() {
    QWidget window;
    window.resize(320, 220);
    auto *layout = new QVBoxLayout(&window);
    auto *elided = new QLabel(QStringLiteral("复合肥 50k…"), &window);
    elided->setProperty("fullText", QStringLiteral("复合肥 50kg 装"));
    layout->addWidget(elided);
    auto *silent = new QToolButton(&window);
    silent->setObjectName(QStringLiteral("silentButton"));
    silent->setFocusPolicy(Qt::StrongFocus);
    silent->setText(QStringLiteral("筛选"));
    silent->setStyleSheet(QStringLiteral("QToolButton { border: none; background: white; } QToolButton:focus { outline: none; }"));
    layout->addWidget(silent);
    // A tint a shade off white, and a plain button as the application's style rings it.
    QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    auto *faint = new QToolButton(&window);
    faint->setObjectName(QStringLiteral("faintButton"));
    faint->setFocusPolicy(Qt::StrongFocus);
    faint->setText(QStringLiteral("刷新"));
    faint->setStyleSheet(QStringLiteral("QToolButton { border: none; background: white; } "
                                        "QToolButton:focus { background: #F0F0F0; outline: none; }"));
    layout->addWidget(faint);
    auto *plain = new QPushButton(QStringLiteral("导出"), &window);
    plain->setObjectName(QStringLiteral("plainButton"));
    layout->addWidget(plain);
    auto *toggle = new ToggleSwitch(&window);
    layout->addWidget(toggle);
    // A page that moves the focus on by a queued call of its own (a timer, a dialog closing)
    // while the check looks: the control is not to blame for the picture without its focus.
    auto *ringed = new QToolButton(&window);
    ringed->setObjectName(QStringLiteral("focusTakenAway"));
    ringed->setFocusPolicy(Qt::StrongFocus);
    ringed->setText(QStringLiteral("帮助"));
    ringed->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; } QToolButton:focus { border-color: #28A745; }"));
    layout->addWidget(ringed);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    FocusTaker taker(ringed, field);
    layout->addStretch(1);
    auto *combo = new QComboBox(&window);
    combo->setObjectName(QStringLiteral("handlerPicker"));
    for (int i = 0; i < 12; ++i)
        combo->addItem(QStringLiteral("经办人 %1").arg(i + 1));
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; } QComboBox QAbstractItemView { "
                                        "background: white; selection-background-color: #F2F2F7; selection-color: white; }"));
    layout->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const auto faultsWith = [&](const QString &what) {
        QStringList found;
        for (const QString &fault : LookCheck::faultsOfAllWindows())
            if (fault.contains(what))
                found << fault;
        return found.join(QLatin1Char('\n'));
    };
    QVERIFY(faultsWith(QStringLiteral("text elided although")).contains(QStringLiteral("复合肥 50kg 装")));
    const QString unseen = faultsWith(QStringLiteral("shows no sign of it"));
    QVERIFY2(unseen.contains(QStringLiteral("silentButton")), qPrintable(unseen));
    QVERIFY2(!unseen.contains(QStringLiteral("ToggleSwitch")), qPrintable(unseen));
    QVERIFY2(!unseen.contains(QStringLiteral("focusTakenAway")), qPrintable(unseen));
    const QString faintly = faultsWith(QStringLiteral("only faintly"));
    QVERIFY2(faintly.contains(QStringLiteral("faintButton")), qPrintable(faintly));
    QVERIFY2(!faintly.contains(QStringLiteral("plainButton")) && !unseen.contains(QStringLiteral("plainButton")), qPrintable(faintly));
    QVERIFY2(!faintly.contains(QStringLiteral("focusTakenAway")), qPrintable(faintly));
    QVERIFY(taker.took > 0);
    combo->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QVERIFY(faultsWith(QStringLiteral("chosen row's text has a contrast")).contains(QStringLiteral("handlerPicker")));
    QVERIFY(faultsWith(QStringLiteral("pop-up leaves its window")).contains(QStringLiteral("handlerPicker")));
    combo->hidePopup();

    // Mended: the whole text, a focus ring, a dark chosen text, the list placed inside the window.
    elided->setText(QStringLiteral("复合肥 50kg 装"));
    silent->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; background: white; } "
                                         "QToolButton:focus { border-color: #28A745; outline: none; }"));
    faint->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; background: white; } "
                                        "QToolButton:focus { border-color: #212121; outline: none; }"));
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; } QComboBox QAbstractItemView { "
                                        "background: white; selection-background-color: #D4EDDA; selection-color: black; }"));
    DropDownPlacement::install();
    for (const char *what : {"text elided although", "shows no sign of it", "only faintly"})
        QVERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));
    combo->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    for (const char *what : {"chosen row's text has a contrast", "pop-up leaves its window"})
        QVERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));
    combo->hidePopup();
}

// A dialog's scrolling form cut through a button at its lower edge, and a chip laid over a
// row's arrow, are faults; the form ending between its controls and the chip clear are not.
void TstScreenLook::checkFindsFormsCutAtTheirEdgeAndChipsOverRows() {
    QDialog dialog;
    dialog.resize(320, 170);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto *plain = new QScrollArea(&dialog);
    plain->setFrameShape(QFrame::NoFrame);
    plain->setWidgetResizable(true);
    plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (int i = 0; i < 6; ++i) {
        auto *row = new QPushButton(i == 3 ? QStringLiteral("单价计算辅助") : QStringLiteral("第 %1 行").arg(i + 1), form);
        row->setFixedHeight(40);
        rows->addWidget(row);
    }
    plain->setWidget(form);
    column->addWidget(plain);
    // The chip over the top-right corner, on the first row.
    auto *chip = new QLabel(QStringLiteral("成员: 1"), &dialog);
    chip->setGeometry(220, 8, 80, 24);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto faultsWith = [&](const QString &what) {
        QStringList found;
        for (const QString &fault : LookCheck::faults(&dialog))
            if (fault.contains(what))
                found << fault;
        return found.join(QLatin1Char('\n'));
    };
    QTRY_VERIFY2(faultsWith(QStringLiteral("cut by the lower edge")).contains(QStringLiteral("QPushButton")),
                 qPrintable(LookCheck::faults(&dialog).join(QLatin1Char('\n'))));
    QVERIFY2(faultsWith(QStringLiteral("laid over")).contains(QStringLiteral("QLabel")),
             qPrintable(LookCheck::faults(&dialog).join(QLatin1Char('\n'))));

    // The same form in the application's scrolling area, the chip kept clear of: nothing.
    auto *edged = new EdgeScrollArea(&dialog);
    edged->setFrameShape(QFrame::NoFrame);
    edged->setWidgetResizable(true);
    edged->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edged->setWidget(plain->takeWidget());
    delete column->replaceWidget(plain, edged); // the layout hands back the old item
    delete plain;
    edged->keepTopClearOf(chip);
    edged->show();
    for (const char *what : {"cut by the lower edge", "laid over"})
        QTRY_VERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));
}

// A caption left at a scrolling form's foot without its field, and an icon of a title bar that
// vanishes into the bar, are faults; the application's scrolling area and bar icons are not.
void TstScreenLook::checkFindsCaptionsWithoutFieldsAndFaintBarIcons() {
    QDialog dialog;
    dialog.resize(320, 200);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("进账"), &dialog);
    bar->setStyleSheet(QStringLiteral("#appBar { background: #4CAF50; }"));
    auto *faint = new QToolButton(bar);
    faint->setObjectName(QStringLiteral("faintSort"));
    faint->setIcon(MaterialIcons::icon("sort", MaterialColors::orange.shade(700), 22));
    bar->addTrailingWidget(faint);
    column->addWidget(bar);
    auto *plain = new QScrollArea(&dialog);
    plain->setFrameShape(QFrame::NoFrame);
    plain->setWidgetResizable(true);
    plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // A caption at the foot of the view over a table: the table is cut, never its caption left alone.
    auto *first = new QLabel(QStringLiteral("修改前数据"), form);
    first->setFixedHeight(20);
    rows->addWidget(first);
    auto *before = new QTableWidget(8, 2, form);
    before->setFixedHeight(60);
    rows->addWidget(before);
    auto *caption = new QLabel(QStringLiteral("修改后数据"), form);
    caption->setFixedHeight(20);
    rows->addWidget(caption);
    auto *after = new QTableWidget(8, 2, form);
    after->setObjectName(QStringLiteral("newDataTable"));
    after->setFixedHeight(190);
    rows->addWidget(after);
    plain->setWidget(form);
    column->addWidget(plain);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The caption ends 2 px above the view's foot: shown whole, its table below the edge.
    dialog.resize(320, plain->y() + caption->y() + caption->height() + 2);
    QTRY_COMPARE(plain->viewport()->height(), caption->y() + caption->height() + 2);
    const auto faultsWith = [&](const QString &what) {
        QStringList found;
        for (const QString &fault : LookCheck::faults(&dialog))
            if (fault.contains(what))
                found << fault;
        return found.join(QLatin1Char('\n'));
    };
    QTRY_VERIFY2(faultsWith(QStringLiteral("caption shown without its field")).contains(QStringLiteral("newDataTable")),
                 qPrintable(LookCheck::faults(&dialog).join(QLatin1Char('\n'))));
    // A field with a counter holds its caption and its box: the caption at the foot, cut by a
    // few pixels but read, its box below the edge.
    auto *note = new TextFormFieldWithCounter(200, InputDecoration{QStringLiteral("备注")}, {}, {}, 2, std::nullopt, form);
    note->setObjectName(QStringLiteral("noteField"));
    rows->addWidget(note);
    note->show();
    auto *noteCaption = note->findChild<QLabel *>(QStringLiteral("fieldLabel"));
    QTRY_VERIFY(noteCaption->isVisible() && note->y() > after->y());
    const auto captionAtFoot = [&] { return note->y() + noteCaption->height() - 3 - plain->viewport()->height(); };
    QTRY_VERIFY(plain->verticalScrollBar()->maximum() >= captionAtFoot());
    plain->verticalScrollBar()->setValue(captionAtFoot());
    QVERIFY2(faultsWith(QStringLiteral("caption shown without its field")).contains(QStringLiteral("备注")),
             qPrintable(LookCheck::faults(&dialog).join(QLatin1Char('\n'))));
    delete note;
    plain->verticalScrollBar()->setValue(0);
    QVERIFY2(faultsWith(QStringLiteral("has a contrast of")).contains(QStringLiteral("faintSort")),
             qPrintable(LookCheck::faults(&dialog).join(QLatin1Char('\n'))));

    // The application's scrolling area shows the caption with the top of its table; the bar's
    // icons in the bar's colour stand out from it.
    auto *edged = new EdgeScrollArea(&dialog);
    edged->setFrameShape(QFrame::NoFrame);
    edged->setWidgetResizable(true);
    edged->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edged->setWidget(plain->takeWidget());
    delete column->replaceWidget(plain, edged);
    delete plain;
    edged->show();
    faint->setIcon(MaterialIcons::icon("sort", Qt::white, 22));
    bar->backButton()->setIcon(MaterialIcons::icon("arrow_back", Qt::white, 24));
    for (const char *what : {"caption shown without its field", "has a contrast of"})
        QTRY_VERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));
}

// An open list over its dialog's title, and one for a field scrolled out of sight, are faults;
// the list as the application opens it (clear of the title, its field scrolled into sight) is not.
void TstScreenLook::checkFindsListsOverTitlesAndForFieldsOutOfSight() {
    DropDownPlacement::install();
    QDialog dialog;
    dialog.resize(320, 300);
    auto *column = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("添加进账"), &dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    auto *area = new EdgeScrollArea(&dialog);
    area->setWidgetResizable(true);
    auto *form = new QWidget;
    auto *rows = new QVBoxLayout(form);
    for (int i = 0; i < 8; ++i) {
        auto *field = new QLineEdit(form);
        field->setFixedHeight(36);
        rows->addWidget(field);
    }
    rows->addWidget(new QLabel(QStringLiteral("经办人"), form));
    auto *combo = new QComboBox(form);
    combo->setObjectName(QStringLiteral("employeePicker"));
    for (int i = 0; i < 30; ++i)
        combo->addItem(QStringLiteral("经办人 %1").arg(i + 1));
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; } QComboBox QAbstractItemView { "
                                        "background: white; selection-background-color: #D4EDDA; selection-color: black; }"));
    rows->addWidget(combo);
    area->setWidget(form);
    column->addWidget(area);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(combo->visibleRegion().isEmpty());
    const auto faultsWith = [](const QString &what) {
        QStringList found;
        for (const QString &fault : LookCheck::faultsOfAllWindows())
            if (fault.contains(what))
                found << fault;
        return found.join(QLatin1Char('\n'));
    };
    QWidget *list = nullptr;
    combo->showPopup();
    for (QWidget *child : combo->findChildren<QWidget *>())
        if (child->inherits("QComboBoxPrivateContainer"))
            list = child;
    QTRY_VERIFY(list && list->isVisible());
    // Opened from out of sight: the field is scrolled in, the list stays below the title.
    for (const char *what : {"covers the title", "field out of sight"})
        QVERIFY2(faultsWith(QString::fromLatin1(what)).isEmpty(), qPrintable(faultsWith(QString::fromLatin1(what))));
    QVERIFY(list->geometry().top() > title->mapToGlobal(QPoint(0, title->height())).y());

    // Planted: the form scrolled back to its top under the open list, and the list over the title.
    area->verticalScrollBar()->setValue(0);
    list->move(list->x(), title->mapToGlobal(QPoint(0, 0)).y());
    QTRY_VERIFY2(faultsWith(QStringLiteral("field out of sight")).contains(QStringLiteral("employeePicker")),
                 qPrintable(LookCheck::faultsOfAllWindows().join(QLatin1Char('\n'))));
    QVERIFY2(faultsWith(QStringLiteral("covers the title")).contains(QStringLiteral("dialogTitle")),
             qPrintable(LookCheck::faultsOfAllWindows().join(QLatin1Char('\n'))));
    combo->hidePopup();
}

// A form scrolled to bring the box of its open list into sight (the handler box near the foot of
// the income and remittance dialogs at 800x600) shows each caption with the top of its field:
// the note's caption, inside its field with a counter, too.
void TstScreenLook::formsScrolledToAnOpenListShowNoCaptionAlone() {
    TourOptions options;
    options.recordsPerKind = 2;
    options.only = QStringList{QStringLiteral("income-dialog-handler-list"), QStringLiteral("remittance-dialog-handler-list")};
    QStringList visited;
    ScreenTour::run(options, [&](const QString &name, QWidget *window) {
        visited << name;
        // The suite's screen is taller than the gallery's 800x600: the window is brought down to
        // it and the list opened again, as the walk opened it.
        auto *box = window->findChild<QComboBox *>(QStringLiteral("employeePicker"));
        QVERIFY2(box, qPrintable(name));
        box->hidePopup();
        window->resize(800, 600);
        QTRY_VERIFY(box->window()->height() < 600);
        QScrollArea *form = nullptr;
        for (QWidget *p = box->parentWidget(); p && !form; p = p->parentWidget())
            form = qobject_cast<QScrollArea *>(p);
        QVERIFY2(form, qPrintable(name));
        form->verticalScrollBar()->setValue(0);
        QTest::qWait(20);
        box->showPopup();
        QTest::qWait(50);
        auto *note = window->findChild<QWidget *>(QStringLiteral("noteField"));
        QVERIFY2(note, qPrintable(name));
        QScrollArea *area = form;
        QWidget *viewport = area->viewport();
        const auto rectOf = [viewport](const QWidget *w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };
        auto *caption = note->findChild<QLabel *>(QStringLiteral("fieldLabel"));
        auto *editor = note->findChild<QPlainTextEdit *>(QStringLiteral("textInput"));
        QVERIFY(caption && editor);
        const QRect c = rectOf(caption);
        const QRect e = rectOf(editor);
        // Read as shown once most of it is: a caption cut by a few pixels still reads.
        const bool captionShown = c.top() >= 0 && c.top() + c.height() / 2 < viewport->height();
        QVERIFY2(!captionShown || e.top() + 4 <= viewport->height(),
                 qPrintable(name + QStringLiteral(": the note's caption without its field")));
        QStringList captionFaults;
        for (const QString &fault : LookCheck::faultsOfAllWindows())
            if (fault.contains(QStringLiteral("caption shown without its field")))
                captionFaults << fault;
        QVERIFY2(captionFaults.isEmpty(), qPrintable(captionFaults.join(QLatin1Char('\n'))));
    });
    QCOMPARE(visited, options.only);
}

// In the application's default style, and in the material style: its title bars are coloured,
// so a page that paints its bar with its own background shows there only.
void TstScreenLook::everyScreenLooksRight_data() {
    QTest::addColumn<std::optional<int>>("style");
    QTest::newRow("default style") << std::optional<int>();
    QTest::newRow("material") << std::optional<int>(int(AppStyle::material));
}

void TstScreenLook::everyScreenLooksRight() {
    QFETCH(std::optional<int>, style);
    QStringList faults;
    QStringList visited;
    TourOptions options;
    options.serverWorkspace = true;
    options.recordsPerKind = 6;
    options.style = style;
    // A step that does not reach its dialog would check the screen beneath it instead.
    options.notOpened = [&](const QString &name) { faults << name + QStringLiteral(": could not be opened"); };
    ScreenTour::run(options, [&](const QString &name, QWidget *) {
        visited << name;
        for (const QString &fault : LookCheck::faultsOfAllWindows()) {
            faults << name + QStringLiteral(": ") + fault;
            qWarning().noquote() << faults.last(); // the failure text below is cut after a screenful
        }
    });
    QStringList notOpened;
    for (const QString &fault : std::as_const(faults))
        if (fault.endsWith(QStringLiteral(": could not be opened")))
            notOpened << fault.section(QLatin1Char(':'), 0, 0);
    QStringList expected = ScreenTour::screenNames();
    for (const QString &name : std::as_const(notOpened))
        expected.removeAll(name);
    QCOMPARE(visited, expected);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstScreenLook)
#include "tst_screen_look.moc"
