/*
 * Builds the page that compares two data sources and runs its asynchronous work on coroutines.
 * Clicks change one side's selection or start a coroutine; each of these writes the members first
 * and then calls `_refresh`, which derives the widgets' state from them and emits `stateChanged`.
 * The constructor starts a workspace load, which fills the list, the key map and both selections
 * that `runCompare` later resolves. Anything that changes a side by hand drops the report. After
 * an await the coroutines test their `PageGuard` before touching members, because the screen can
 * be destroyed while they are suspended.
 */
#include "screens/data_compare/data_compare_screen.h"

#include "styling/component_styles.h"

#include "app/page_guard.h"
#include "compare/comparison_sources.h"
#include "compare/workspace_diff.h"
#include "exporting/open_file_dialog.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "repositories/workspace_repository.h"
#include "screens/data_compare/compare_report_view.h"
#include "screens/data_compare/workspace_picker_sheet.h"
#include "services/api_service.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/when_all.h"
#include "widgets/busy_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroFuture>

namespace {
// These two names head the source cards and are also handed to `resolveSource` in `runCompare`, so
// a change here reaches both places.
const QString kLeftSide = QStringLiteral("左侧数据源");
const QString kRightSide = QStringLiteral("右侧数据源");

// `name` serves as object name and as the `#` selector of the sheet, which limits the border and
// background to this frame instead of its children. It must therefore be usable as a style sheet
// identifier, without spaces.
QFrame *card(QWidget *parent, const QString &name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 12px; border: 1px solid #E0E0E0; }").arg(name));
    return frame;
}

// Plain text format matters for the labels that show workspace and file names: a name such as
// `<b>x</b>` appears literally instead of being rendered as markup.
QLabel *compareLabel(const QString &text, QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The same grey as the text colour `#616161` in `kOutlinedButtonSheet`; change both together, or
// icon and caption no longer match.
const QColor kPickerIconColour(0x61, 0x61, 0x61);

// A white button with a grey edge: the source kind not chosen, and the pickers. Its own sheet
// lets the application's style ring it when it has the keyboard's focus; the toolkit's bare
// button showed only a hairline in the style's primary colour, faint on a light one.
const QString kOutlinedButtonSheet =
    QStringLiteral("QPushButton { border: 1px solid #BDBDBD; background: white; border-radius: 8px; color: #616161; }"
                   "QPushButton:disabled { color: #BDBDBD; }");

// The column of a source card's picker, in `box`.
QVBoxLayout *pickerColumn(QWidget *box, const char *name) {
    // `box` must not have a layout yet: a widget accepts only one, and the new column installs
    // itself as that one.
    box->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    return column;
}

// Shared by the workspace and JSON pickers. The caption may be empty here, as the workspace button
// gets its text from `_refreshSide`.
QPushButton *pickerButton(QWidget *parent, const QIcon &icon, const QString &text, const char *name) {
    auto *button = new QPushButton(icon, text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    button->setStyleSheet(kOutlinedButtonSheet);
    return button;
}

// A decoded data file, or the message that refuses it.
struct DecodedFile {
    // Null data marks a refused file, and only then does `refusal` hold a message. `pickJsonFile`
    // decides by this pointer, not by the text.
    std::shared_ptr<const Json> data;
    QString refusal;
};
} // namespace

// The initial values are const members, so they are fixed here. The JSON is moved into a shared
// const object, which lets a side's selection refer to it without copying a possibly large
// document; without JSON the pointer stays null.
DataCompareScreen::DataCompareScreen(std::optional<QString> workspaceKey, std::optional<Json> json,
                                     std::optional<QString> jsonLabel, bool run, QWidget *parent, Clock clock)
    : QWidget(parent), initialWorkspaceKey(std::move(workspaceKey)),
      initialJson(json ? std::make_shared<const Json>(std::move(*json)) : nullptr), initialJsonLabel(std::move(jsonLabel)),
      autoRun(run), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("dataCompareScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(QStringLiteral("数据对比"), this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("compareScroll"));
    // The content follows the viewport's width, so the two cards share the window and the wrapped
    // labels break at its edge. Without it the content would keep its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(_buildInfoCard(content));

    auto *sources = new QHBoxLayout;
    sources->setSpacing(0);
    // Both cards get stretch 1 and the swap column none, so the cards divide the remaining width
    // in equal proportion.
    sources->addWidget(_buildSourceCard(content, true, kLeftSide), 1);
    _swapButton = new QToolButton(content);
    _swapButton->setObjectName(QStringLiteral("swapButton"));
    _swapButton->setFixedSize(40, 40);
    _swapButton->setIconSize(QSize(22, 22));
    _swapButton->setCursor(Qt::PointingHandCursor);
    _swapButton->setToolTip(QStringLiteral("交换左右数据源"));
    connect(_swapButton, &QToolButton::clicked, this, &DataCompareScreen::swapSources);
    auto *swapColumn = new QVBoxLayout;
    swapColumn->setContentsMargins(8, 0, 8, 0);
    // Equal stretches above and below keep the swap button centred on the height of the cards.
    swapColumn->addStretch(1);
    swapColumn->addWidget(_swapButton);
    swapColumn->addStretch(1);
    sources->addLayout(swapColumn);
    sources->addWidget(_buildSourceCard(content, false, kRightSide), 1);
    column->addLayout(sources);

    // The server's list failed and only the local workspaces are offered: said under the cards
    // until a load reads the server's list again.
    _serverListFailure = new LoadFailureBar(content);
    // The check belongs here because `loadWorkspaces` doesn't refuse a second call itself; two
    // overlapping loads would share one busy flag, and the first to end would clear it.
    connect(_serverListFailure, &LoadFailureBar::retryRequested, this, [this] {
        if (!_loadingWorkspaces)
            detached(loadWorkspaces(), QStringLiteral("加载 Workspace 列表失败: "));
    });
    column->addWidget(_serverListFailure);

    _spinner = new BusySpinner(palette().color(QPalette::Highlight), 24, content);
    _spinner->setObjectName(QStringLiteral("workspaceSpinner"));
    column->addWidget(_spinner, 0, Qt::AlignHCenter);

    _runButton = new BusyButton(QStringLiteral("开始对比"), QStringLiteral("正在对比"), content);
    _runButton->setObjectName(QStringLiteral("runButton"));
    _runButton->setMinimumHeight(44);
    // The appended rule gives the disabled button a paler green for fill and edge.
    _runButton->setStyleSheet(ComponentStyles::filledButtonSheet(QColor(0x4C, 0xAF, 0x50),
                                                                 QStringLiteral("border-radius: 8px; font-size: 16px; font-weight: bold;")) +
                              QStringLiteral("QPushButton:disabled { background: #A5D6A7; border-color: #A5D6A7; }"));
    // No check of `_running` is needed: `runCompare` returns at once when a run is under way.
    connect(_runButton, &QPushButton::clicked, this, [this] { detached(runCompare(), QStringLiteral("对比失败: ")); });
    column->addWidget(_runButton);
    _compareFailure = new LoadFailureBar(content);
    _compareFailure->setObjectName(QStringLiteral("compareFailureBar"));
    connect(_compareFailure, &LoadFailureBar::retryRequested, this, [this] {
        if (!_running)
            detached(runCompare(), QStringLiteral("对比失败: "));
    });
    column->addWidget(_compareFailure);

    _reportView = new CompareReportView(content);
    column->addWidget(_reportView);
    // Takes up the spare height, so the cards stay at the top when the content is shorter than the
    // viewport.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(new FooterWidget(this));

    // Must come after all the building above, since `_refresh` dereferences the widgets of both
    // sides, the bars, the spinner and the buttons. The load comes last for the same reason: a
    // `QCoro::Task` starts running when called, so its own first `_refresh` happens inside this
    // constructor.
    _refresh();
    detached(loadWorkspaces(), QStringLiteral("加载 Workspace 列表失败: "));
}

// Raises the flag whose copy the background computation holds. Suspended coroutines aren't ended
// by this; they resume later and leave through their `PageGuard` checks.
DataCompareScreen::~DataCompareScreen() { _cancel.cancel(); }

QWidget *DataCompareScreen::_buildInfoCard(QWidget *parent) {
    QFrame *frame = card(parent, QStringLiteral("infoCard"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    QLabel *title = compareLabel(QStringLiteral("数据差异对比"), frame, "infoTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; border: none;"));
    column->addWidget(title);
    QLabel *lines = compareLabel(QStringLiteral("左右两侧可独立选择数据源（Workspace 或 JSON 文件）。\n"
                                              "支持本地/云端 Workspace 任意对比、Workspace 与 JSON 对比、JSON 与 JSON 对比。\n"
                                              "对比按 9 张业务表执行，重点基于业务字段（名称/日期/金额等），不会依赖 ID 编号，也不会写入任何数据。"),
                               frame, "infoText");
    lines->setAlignment(Qt::AlignCenter);
    lines->setWordWrap(true);
    lines->setStyleSheet(QStringLiteral("color: #616161; border: none;"));
    column->addWidget(lines);
    return frame;
}

// Fills the `SideWidgets` of one side. The cards stay in place for the screen's life: a swap
// exchanges the selections, not the widgets, so the handlers capture `isLeft` and not a selection.
// Both pickers are built here, and `_refreshSide` shows one of them.
QWidget *DataCompareScreen::_buildSourceCard(QWidget *parent, bool isLeft, const QString &title) {
    QFrame *frame = card(parent, isLeft ? QStringLiteral("leftSourceCard") : QStringLiteral("rightSourceCard"));
    SideWidgets &w = isLeft ? _leftWidgets : _rightWidgets;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    QLabel *heading = compareLabel(title, frame, "sourceTitle");
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; border: none;"));
    column->addWidget(heading);
    w.wsType = _buildSourceTypeButton(frame, QStringLiteral("WS"), "wsTypeButton");
    w.jsonType = _buildSourceTypeButton(frame, QStringLiteral("JSON"), "jsonTypeButton");
    // `_side` is called at the click, so the new type is applied to the selection held at that
    // moment, also after a swap or a load.
    connect(w.wsType, &QPushButton::clicked, this,
            [this, isLeft] { updateSource(isLeft, _side(isLeft).copyWith(CompareSourceType::workspace)); });
    connect(w.jsonType, &QPushButton::clicked, this,
            [this, isLeft] { updateSource(isLeft, _side(isLeft).copyWith(CompareSourceType::jsonFile)); });
    column->addWidget(w.wsType);
    column->addWidget(w.jsonType);
    column->addWidget(_buildWorkspacePicker(frame, isLeft));
    column->addWidget(_buildJsonPicker(frame, isLeft));
    column->addStretch(1);
    return frame;
}

// Sets no style sheet or check icon, because both depend on the selection and are set by
// `_refreshSide`.
QPushButton *DataCompareScreen::_buildSourceTypeButton(QWidget *parent, const QString &text, const char *name) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    button->setIconSize(QSize(16, 16));
    return button;
}

QWidget *DataCompareScreen::_buildWorkspacePicker(QWidget *parent, bool isLeft) {
    SideWidgets &w = isLeft ? _leftWidgets : _rightWidgets;
    w.workspacePicker = new QWidget(parent);
    QVBoxLayout *column = pickerColumn(w.workspacePicker, "workspacePicker");
    w.workspaceButton = pickerButton(w.workspacePicker, MaterialIcons::icon("work_outline", kPickerIconColour, 18), QString(),
                                     "workspacePickerButton");
    // The drop-down arrow at the button's right end.
    auto *arrowRow = new QHBoxLayout(w.workspaceButton);
    arrowRow->setContentsMargins(0, 0, 6, 0);
    arrowRow->addStretch(1);
    auto *arrow = new QLabel(w.workspaceButton);
    arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", kPickerIconColour, 20).pixmap(20, 20));
    // Lets a click on the arrow pass through to the button beneath; otherwise the label would
    // receive it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrowRow->addWidget(arrow);
    // One button has two tasks: with an empty list it loads again, else it opens the picker. The
    // first branch can't overlap a running load, since `_refreshSide` disables the button while a
    // load runs and the list is empty.
    connect(w.workspaceButton, &QPushButton::clicked, this, [this, isLeft] {
        if (_workspaces.isEmpty())
            detached(loadWorkspaces(), QStringLiteral("加载 Workspace 列表失败: "));
        else
            detached(showWorkspacePicker(isLeft), QStringLiteral("选择 Workspace 失败: "));
    });
    column->addWidget(w.workspaceButton);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // Together with the stretch after the badge this centres name and badge as one group, also
    // when the badge is hidden.
    nameRow->addStretch(1);
    w.workspaceName = compareLabel(QString(), w.workspacePicker, "workspaceName");
    w.workspaceName->setWordWrap(true);
    w.workspaceName->setStyleSheet(QStringLiteral("border: none;"));
    nameRow->addWidget(w.workspaceName);
    w.storageBadge = compareLabel(QString(), w.workspacePicker, "storageBadge");
    nameRow->addWidget(w.storageBadge);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    return w.workspacePicker;
}

QWidget *DataCompareScreen::_buildJsonPicker(QWidget *parent, bool isLeft) {
    SideWidgets &w = isLeft ? _leftWidgets : _rightWidgets;
    w.jsonPicker = new QWidget(parent);
    QVBoxLayout *column = pickerColumn(w.jsonPicker, "jsonPicker");
    w.jsonButton = pickerButton(w.jsonPicker, MaterialIcons::icon("upload", kPickerIconColour, 18), QStringLiteral("选择 JSON"),
                                "jsonPickerButton");
    connect(w.jsonButton, &QPushButton::clicked, this,
            [this, isLeft] { detached(pickJsonFile(isLeft), QStringLiteral("读取 JSON 失败: ")); });
    column->addWidget(w.jsonButton);
    w.jsonLabel = compareLabel(QString(), w.jsonPicker, "jsonLabel");
    w.jsonLabel->setAlignment(Qt::AlignCenter);
    w.jsonLabel->setWordWrap(true);
    w.jsonLabel->setStyleSheet(QStringLiteral("border: none;"));
    column->addWidget(w.jsonLabel);
    return w.jsonPicker;
}

// Brings one card in line with its selection. It reads `_loadingWorkspaces`, `_workspaces` and
// `_workspaceMap` too, so a change to any of these needs a refresh as well.
void DataCompareScreen::_refreshSide(SideWidgets &w, const SourceSelection &selection) {
    const bool workspace = selection.type == CompareSourceType::workspace;
    const QColor green = MaterialColors::green.primary();
    for (QPushButton *button : {w.wsType, w.jsonType}) {
        // Compares two truths to serve both buttons. With a JSON selection `workspace` is false:
        // for `wsType` true == false gives false, for `jsonType` false == false gives true, so the
        // JSON button is marked.
        const bool selected = (button == w.wsType) == workspace;
        button->setIcon(selected ? MaterialIcons::icon("check", green, 16) : QIcon());
        // The chosen one has a green edge of its own: its focus darkens the edge.
        button->setStyleSheet(selected ? QStringLiteral("QPushButton { border: 2px solid %1; background: %2; border-radius: 8px; "
                                                        "color: %3; font-weight: bold; }"
                                                        "QPushButton:focus { border-color: #212121; outline: none; }")
                                             .arg(green.name(), MaterialColors::green.shade(50).name(),
                                                  MaterialColors::green.shade(800).name())
                                       : kOutlinedButtonSheet);
    }
    w.workspacePicker->setVisible(workspace);
    w.jsonPicker->setVisible(!workspace);

    w.workspaceButton->setText(_loadingWorkspaces ? QStringLiteral("加载中...") : QStringLiteral("选择 WS"));
    // While the list is empty the button reloads it; it is off while a load runs.
    w.workspaceButton->setEnabled(!(_loadingWorkspaces && _workspaces.isEmpty()));
    // The end iterator stands both for no key and for a key that isn't in the list. In the second
    // case the card reads as not chosen, although the selection still holds its key.
    const auto listed = selection.workspaceKey ? _workspaceMap.constFind(*selection.workspaceKey) : _workspaceMap.constEnd();
    if (listed != _workspaceMap.constEnd()) {
        w.workspaceName->setText(listed->name);
        w.workspaceName->setStyleSheet(QStringLiteral("border: none; font-weight: bold;"));
        StorageBadge::apply(w.storageBadge, listed->storage_type);
        w.storageBadge->show();
    } else {
        w.workspaceName->setText(QStringLiteral("未选择"));
        w.workspaceName->setStyleSheet(QStringLiteral("border: none; color: #9E9E9E;"));
        w.storageBadge->hide();
    }
    // The label alone decides the text and its grey; the data pointer isn't consulted, so label
    // and data must be set together.
    w.jsonLabel->setText(selection.jsonLabel.value_or(QStringLiteral("未选择")));
    w.jsonLabel->setStyleSheet(selection.jsonLabel ? QStringLiteral("border: none;") : QStringLiteral("border: none; color: #9E9E9E;"));
}

// Derives the display afresh from the members, so it can be called repeatedly and in any state
// once the widgets exist. Call it after the members are consistent: `stateChanged` goes out at the
// end, and directly connected slots read the getters at once.
void DataCompareScreen::_refresh() {
    _refreshSide(_leftWidgets, _left);
    _refreshSide(_rightWidgets, _right);
    setEnabledKeepingFocus(_swapButton, !_running);
    // Grey while a comparison runs, else the palette's highlight. `darker(170)` divides the
    // colour's brightness by 1.7, so a value of 255 becomes 150 for the focus edge.
    const QColor swapColour = _running ? QColor(0xBD, 0xBD, 0xBD) : palette().color(QPalette::Highlight);
    _swapButton->setIcon(MaterialIcons::icon("swap_horiz", _running ? QColor(0x9E, 0x9E, 0x9E) : QColor(Qt::white), 22));
    // A border in the fill's colour that darkens with the keyboard's focus: the ring moves nothing.
    _swapButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; border: 2px solid %1; }"
                                              "QToolButton:focus { border-color: %2; }")
                                   .arg(swapColour.name(), swapColour.darker(170).name()));
    _spinner->setVisible(_loadingWorkspaces);
    // The failure is stored while the load is still going on, so the bar appears only with the
    // refresh that ends the load, when the local list is in place.
    if (_serverFailure && !_loadingWorkspaces)
        _serverListFailure->showFailure(QStringLiteral("云端 Workspace 列表获取失败，仅列出本地 Workspace：") + *_serverFailure);
    else
        _serverListFailure->hide();
    _runButton->setBusy(_running);
    emit stateChanged();
}

void DataCompareScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; only the first may release the
    // waiting actions.
    if (_shown)
        return;
    _shown = true;
    // The first frame is drawn when the event loop next runs.
    QTimer::singleShot(0, this, [this] {
        // The flag is set before the list is taken out. An action that calls `_afterFirstFrame`
        // itself then gets a timer of its own instead of joining a list that nobody would run
        // again, and the loop iterates over a local copy that can't change under it.
        _firstFrameDrawn = true;
        const QList<std::function<void()>> pending = std::exchange(_afterFrame, {});
        for (const auto &action : pending)
            action();
    });
}

void DataCompareScreen::_afterFirstFrame(std::function<void()> action) {
    // Even when the frame is already drawn the action is queued, so the caller finishes first.
    // With `this` as context the timer drops the action if the screen is destroyed. For a screen
    // that is never shown, the waiting actions never run.
    if (_firstFrameDrawn)
        QTimer::singleShot(0, this, std::move(action));
    else
        _afterFrame.append(std::move(action));
}

void DataCompareScreen::_showFailure(const QString &prefix, const std::exception &failure) {
    showErrorSnackBar(this, prefix + failureTextForm(failure));
}

// `flag` refers to a member, so callers must have checked that the screen still exists.
void DataCompareScreen::_clearFlag(bool &flag) {
    flag = false;
    _refresh();
}

void DataCompareScreen::_setReport(std::optional<Json> report) {
    // The member is set first because the view is given the stored value. No signal is sent here;
    // callers follow with a refresh.
    _report = std::move(report);
    _reportView->setReport(_report);
}

// The way by which manual choices reach a side. The report goes even if the new selection equals
// the old one, since it describes the sources as they were when it was made.
void DataCompareScreen::updateSource(bool isLeft, SourceSelection selection) {
    _side(isLeft) = std::move(selection);
    _setReport(std::nullopt);
    _refresh();
}

void DataCompareScreen::swapSources() {
    // Holds for direct calls too, where the disabled button gives no protection. `runCompare` also
    // reads `_left` and `_right` only at its start.
    if (_running)
        return;
    std::swap(_left, _right);
    _setReport(std::nullopt);
    _refresh();
}

// Has two levels of failure: the inner one switches to the local list, the outer one reports that
// no list could be had. Callers must make sure that no load is running.
QCoro::Task<> DataCompareScreen::loadWorkspaces() {
    const PageGuard self(this);
    if (!self)
        co_return;
    // Set before the first suspension, so callers that test the flag see the load at once.
    // Clearing the old server failure here takes its bar away during a retry.
    _loadingWorkspaces = true;
    _serverFailure.reset();
    _refresh();
    try {
        QList<Workspace> list;
        std::optional<QString> serverFailure;
        try {
            WorkspaceRepository repository;
            list = co_await repository.getWorkspaces();
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("获取 Workspace 列表失败，改用本地列表: ") + failureTextForm(e);
            // C++ allows no `co_await` inside a catch handler, so only the text is kept here and
            // the fallback is awaited after the try block.
            serverFailure = failureMessage(e);
        }
        if (!self)
            co_return;
        // Set before the fallback: a list without the server's workspaces is never shown as whole.
        _serverFailure = serverFailure;
        // An empty list from the server isn't a failure and doesn't lead here. If this call throws
        // too, the outer handler shows the message, and the earlier list, map and selections stay,
        // since they are replaced only further down.
        if (serverFailure)
            list = co_await ComparisonSources::loadLocalWorkspacesOnly();
        if (!self)
            co_return;
        ComparisonSelection::sortWorkspaces(list);
        const std::optional<QString> currentKey = ComparisonSelection::currentWorkspaceKey(
            list, ApiService::instance().getWorkspaceId(), ApiService::instance().getWorkspaceStorageType());
        // Indexed by the same key that selections store, which makes the lookups by key possible.
        // If two workspaces gave the same key, the later one in sorted order would remain in the
        // map.
        QHash<QString, Workspace> map;
        for (const Workspace &w : list)
            map.insert(ComparisonSelection::workspaceKey(w), w);

        // Copied after the awaits, so a choice made while the list was loading is taken into
        // account. Working on copies keeps the members whole if one of the steps below throws.
        SourceSelection left = _left;
        SourceSelection right = _right;
        // Key and JSON count only as a pair. With one of them missing the screen behaves as if
        // opened without initial data: defaults apply and no message is shown.
        const bool initialGiven = initialWorkspaceKey && initialJson;
        const bool initialApplies = initialGiven && map.contains(*initialWorkspaceKey);
        if (initialApplies) {
            left = SourceSelection{CompareSourceType::workspace, initialWorkspaceKey, nullptr, std::nullopt};
            right = SourceSelection{CompareSourceType::jsonFile, std::nullopt, initialJson, initialJsonLabel};
        } else {
            ComparisonSelection::applyDefaultSelections(left, right, list, map, currentKey);
        }
        // The four members change together with no suspension between them, so no event can see a
        // new list with an old map. The moves must follow the last use of `list` and `map` above.
        _workspaces = std::move(list);
        _workspaceMap = std::move(map);
        _left = std::move(left);
        _right = std::move(right);
        if (initialApplies && autoRun) {
            // The load can finish before the screen has been shown, so the start waits for the
            // first frame. The guard is made anew when the action runs, because this coroutine and
            // its `self` may have ended by then.
            _afterFirstFrame([this] {
                if (PageGuard(this))
                    detached(runCompare(), QStringLiteral("对比失败: "));
            });
        } else if (initialGiven && !initialApplies) {
            _afterFirstFrame([this] {
                if (PageGuard(this))
                    showErrorSnackBar(this, QStringLiteral("未在列表中找到当前 Workspace，请在数据对比中手动选择左侧数据源"));
            });
        }
    } catch (const std::exception &e) {
        if (self)
            _showFailure(QStringLiteral("加载 Workspace 列表失败："), e);
    }
    // Reached after success and after a reported failure, so the spinner can't stay on. The early
    // returns above skip it because the screen is gone then.
    if (self)
        _clearFlag(_loadingWorkspaces);
}

// Goes through three stages: resolve both sides, compute the report in the background, then store
// it. The members are read and written on the UI side only.
QCoro::Task<> DataCompareScreen::runCompare() {
    const PageGuard self(this);
    if (!self || _running)
        co_return;
    // Set before the first await, so a second click during the run finds it and returns. The old
    // report and failure bar go at the same time, so neither can be taken for this run's result.
    _running = true;
    _setReport(std::nullopt);
    _compareFailure->hide();
    _refresh();
    try {
        // Both sides resolve together; the run waits for both, also once one has failed.
        auto [left, right] = co_await whenAll(ComparisonSources::resolveSource(_left, kLeftSide, _workspaceMap, _clock),
                                              ComparisonSources::resolveSource(_right, kRightSide, _workspaceMap, _clock));
        if (!self)
            co_return;
        // `left` and `right` are local results, so their data can be moved into the input instead
        // of copied; they aren't used after this. The four keys are what
        // `buildWorkspaceDiffReport` is given to work on.
        Json input = Json::object();
        input["leftData"] = std::move(left.data);
        input["rightData"] = std::move(right.data);
        input["leftLabel"] = JsonUtils::toStd(left.label);
        input["rightLabel"] = JsonUtils::toStd(right.label);
        // Local copies for the lambda to capture by value. It runs off the UI thread and may still
        // be running when the screen is destroyed, so it must not capture `this` or reach members
        // through it.
        const CancelFlag cancel = _cancel;
        const Clock clock = _clock;
        QCoro::Task<Json> computing = runInBackground(std::move(input), [cancel, clock](const Json &in) {
            return buildWorkspaceDiffReport(in, clock, cancel);
        });
        Json report = co_await std::move(computing);
        if (!self)
            co_return;
        // Stored before the busy flag is cleared, so the `stateChanged` sent by `_clearFlag` finds
        // the report present and the run ended.
        _setReport(std::move(report));
    } catch (const WorkCancelled &) {
        // The flag is raised in the destructor, so there is no screen left to update: this path
        // touches no member and shows no message.
        co_return;
    } catch (const std::exception &e) {
        // Said twice on purpose of lasting: the snack bar reports the failure now, while the bar
        // stays with its retry until the next run hides it.
        if (self) {
            _showFailure(QStringLiteral("对比失败："), e);
            _compareFailure->showFailure(QStringLiteral("对比失败：") + failureTextForm(e));
        }
    }
    if (self)
        _clearFlag(_running);
}

// Closing the sheet without a pick leaves the side and the report as they were. A pick is applied
// to `atOpen`, the copy taken when the sheet was opened.
QCoro::Task<> DataCompareScreen::showWorkspacePicker(bool isLeft) {
    const PageGuard self(this);
    const SourceSelection atOpen = _side(isLeft);
    auto *sheet = new WorkspacePickerSheet(this, _workspaces, atOpen.workspaceKey, _loadingWorkspaces);
    const std::optional<QString> picked = co_await showAndTake(sheet, [](WorkspacePickerSheet &s) { return s.pickedKey(); });
    if (!self || !picked)
        co_return;
    // The leading `nullopt` passes no new source type; only the key is given.
    updateSource(isLeft, atOpen.copyWith(std::nullopt, picked));
}

QCoro::Task<> DataCompareScreen::pickJsonFile(bool isLeft) {
    const PageGuard self(this);
    try {
        const std::optional<PickedFile> file =
            co_await OpenFileDialog::current().pickFile(this, QStringLiteral("选择 JSON 文件"), {QStringLiteral("json")});
        // Ends silently when the dialog was cancelled, or when the file comes with neither bytes
        // nor a path and there is nothing to read.
        if (!self || !file || (!file->bytes && !file->path))
            co_return;
        // Reading and decoding a file of tens of megabytes is kept off the UI thread.
        QCoro::Task<DecodedFile> decoding = runInBackground(*file, [](const PickedFile &f) {
            // Bytes already in memory are preferred; the path is read only without them. The check
            // above guarantees that one of the two is there. The lambda works on the file it is
            // given and touches no member.
            Json root = ComparisonSelection::decodeFile(f.bytes ? *f.bytes : ComparisonSelection::readFile(*f.path));
            // Valid JSON can still have the wrong shape: a root such as `[1, 2]` is refused here
            // with a message of its own, not by an exception.
            if (!root.is_object())
                return DecodedFile{nullptr, QStringLiteral("文件格式错误：根节点必须是 JSON 对象")};
            return DecodedFile{std::make_shared<const Json>(std::move(root)), QString()};
        });
        const DecodedFile decoded = co_await std::move(decoding);
        if (!self)
            co_return;
        // A refused file leaves the side's earlier selection and the report untouched, since
        // `updateSource` isn't reached.
        if (!decoded.data) {
            showErrorSnackBar(this, decoded.refusal);
            co_return;
        }
        // The side is read again after the awaits, so the file is applied to its present
        // selection. The label keeps just the last part of the name: `C:\data\a.json` becomes
        // `C:/data/a.json` and then `a.json`, while a bare `a.json` stays as it is.
        updateSource(isLeft, _side(isLeft).copyWith(std::nullopt, std::nullopt, decoded.data,
                                                      QString(file->name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1)));
    } catch (const std::exception &e) {
        if (self)
            _showFailure(QStringLiteral("读取 JSON 失败："), e);
    }
}
