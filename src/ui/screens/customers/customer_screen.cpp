#include "screens/customers/customer_screen.h"

#include "app/component_styles.h"
#include "app/page_guard.h"
#include "app/screen_action.h"
#include "app/snack_bar_extension.h"
#include "screens/customers/customer_dialog.h"
#include "services/api_service.h"
#include "services/notification_service.h"
#include "utils/detached.h"
#include "utils/party_delete_texts.h"
#include "utils/when_all.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirm_dialog.h"
#include "widgets/entity_filter_panel.h"
#include "widgets/footer_widget.h"
#include "widgets/material_colors.h"
#include "widgets/page_app_bar.h"
#include "widgets/painted_icons.h"
#include "widgets/party_card_delegate.h"
#include "widgets/positioned_list_view.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/record_search_field.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const MaterialSwatch &kColour = MaterialColors::orange;

const PartyDeleteTexts &deleteTexts() {
    static const PartyDeleteTexts texts{QStringLiteral("客户"),
                                        QStringLiteral("客户"),
                                        QStringLiteral("未知客户"),
                                        {{QStringLiteral("sales"), QStringLiteral("销售记录")},
                                         {QStringLiteral("returns"), QStringLiteral("退货记录")},
                                         {QStringLiteral("income"), QStringLiteral("进账记录")}}};
    return texts;
}

QToolButton *iconButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    ComponentStyles::setRole(button, "iconButton");
    return button;
}

// The body of a create or update from the dialog's result. `previousNote` is the edited
// customer's note: an emptied note is then sent as "" so the stored one is cleared, while a
// note that was and stays empty is left out.
PartyBody bodyFrom(const Json &result, const std::optional<std::optional<QString>> &previousNote) {
    PartyBody body;
    body.name = JsonUtils::optString(result, {"name"}).value_or(QString());
    std::optional<QString> note = JsonUtils::optString(result, {"note"});
    if (note && note->isEmpty())
        note.reset();
    if (!note && previousNote && previousNote->has_value() && !(*previousNote)->isEmpty())
        note = QString();
    body.note = std::move(note);
    return body;
}

} // namespace

CustomerScreen::Openers CustomerScreen::defaultOpeners() {
    return Openers{ListScreenOpener::standard(), [](QWidget *context, std::optional<Json> customer) {
                       return showCustomerDialog(context, std::move(customer));
                   }};
}

CustomerScreen::CustomerScreen(Openers openers, QWidget *parent)
    : QWidget(parent), _openers(std::move(openers)), _repository(std::make_shared<CustomerRepository>()),
      _apiService(ApiService::instance()) {
    setObjectName(QStringLiteral("customerScreen"));
    _model = new CustomerListModel(this);
    _delegate = new PartyCardDelegate(kColour, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new PageAppBar(QStringLiteral("客户"), this);
    auto *actions = new QWidget(appBar);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    _sortButton = iconButton(actions, "sortButton", PaintedIcons::sort(kColour.shade(700), 22), QStringLiteral("排序方式"));
    _buildSortMenu();
    _deleteModeButton = iconButton(actions, "deleteModeButton", {}, {});
    actionRow->addWidget(_sortButton);
    actionRow->addWidget(_deleteModeButton);
    appBar->addTrailingWidget(actions);
    layout->addWidget(appBar);
    layout->addWidget(_buildHeader());
    layout->addWidget(_buildBody(), 1);
    layout->addWidget(_buildBottomBar());
    layout->addWidget(new FooterWidget(this));

    connect(_deleteModeButton, &QToolButton::clicked, this, [this] { _setDeleteMode(!_isDeleteMode); });
    connect(_searchController, &RecordSearchField::textChanged, this, &CustomerScreen::_filterCustomers);
    connect(_searchController, &RecordSearchField::idModeButtonClicked, this, &CustomerScreen::_toggleIdSearchMode);
    connect(_list, &PositionedListView::visibleRowsChanged, this, &CustomerScreen::_handleVisibleItemsChanged);
    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        if (index.row() >= _filteredCustomers.size())
            return;
        const Customer customer = _filteredCustomers.at(index.row());
        if (name == QLatin1String("edit"))
            detached(_editCustomer(customer), QStringLiteral("更新客户失败: "));
        else if (name == QLatin1String("delete"))
            detached(_deleteCustomer(customer), QStringLiteral("删除客户失败: "));
    });
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        if (index.row() < _filteredCustomers.size())
            _showCustomerDetailDialog(_filteredCustomers.at(index.row()));
    });
    _pull = new PullToRefresh(this, kColour.primary());
    _pull->watch(_list);
    _pull->watch(_emptyView);
    connect(_pull, &PullToRefresh::refreshRequested, this, &CustomerScreen::_refresh);

    _setDeleteMode(false);
    _updateSearchButtons();
    _updateBody();
    detached(_fetchCustomers(), QStringLiteral("获取客户列表失败: "));
}

CustomerScreen::~CustomerScreen() {
    // Waiting work checks the page guard; mark the page gone before the children go.
    PageGuard::markClosed(this);
}

QWidget *CustomerScreen::_buildHeader() {
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("listHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 6);
    auto *icon = new QLabel(header);
    icon->setPixmap(PaintedIcons::people(kColour.shade(700), 22).pixmap(22, 22));
    auto *title = new QLabel(QStringLiteral("客户列表"), header);
    title->setObjectName(QStringLiteral("listTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(kColour.shade(800).name()));
    _countLabel = new QLabel(header);
    _countLabel->setObjectName(QStringLiteral("countLabel"));
    _countLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(MaterialColors::grey.shade(600).name()));
    row->addWidget(icon);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(_countLabel);
    return header;
}

QWidget *CustomerScreen::_buildBody() {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _body = new QStackedWidget(box);
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    _spinner = new BusySpinner(kColour.primary(), 36, spinnerPage);
    _spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinnerColumn->addWidget(_spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);

    _list = new PositionedListView(_body);
    _list->setObjectName(QStringLiteral("customerList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setFrameShape(QFrame::NoFrame);
    ComponentStyles::setRole(_list, "plainList");
    _list->viewport()->installEventFilter(this);
    _body->addWidget(_list);

    _emptyView = _buildEmptyView();
    _emptyView->viewport()->installEventFilter(this);
    _body->addWidget(_emptyView);
    column->addWidget(_body, 1);
    return box;
}

QAbstractScrollArea *CustomerScreen::_buildEmptyView() {
    // A scroll area only so that it can be pulled down to refresh, as the list can.
    auto *area = new QScrollArea(_body);
    area->setObjectName(QStringLiteral("emptyView"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *view = new QWidget(area);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(PaintedIcons::people(MaterialColors::grey.shade(400), 72).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    _emptyTitle = new QLabel(view);
    _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 17px;").arg(MaterialColors::grey.shade(600).name()));
    column->addWidget(_emptyTitle);
    _emptyHint = new QLabel(view);
    _emptyHint->setObjectName(QStringLiteral("emptyHint"));
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(MaterialColors::grey.shade(500).name()));
    column->addWidget(_emptyHint);
    column->addStretch(1);
    area->setWidget(view);
    return area;
}

QWidget *CustomerScreen::_buildBottomBar() {
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setStyleSheet(QStringLiteral("#bottomBar { background: white; }"));
    ComponentStyles::setShadow(bar, 8, QPointF(0, -2), 40);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    _searchController = new RecordSearchField(RecordSearchField::Texts{QStringLiteral("搜索客户..."),
                                                                       QStringLiteral("输入客户ID..."),
                                                                       QStringLiteral("按客户ID查找"),
                                                                       QStringLiteral("退出ID查找")},
                                              kColour.primary(), bar);
    row->addWidget(_searchController, 1);

    _filterButton = iconButton(bar, "filterButton", {}, QStringLiteral("筛选"));
    row->addWidget(_filterButton);
    auto *add = new QToolButton(bar);
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(QStringLiteral("添加客户"));
    add->setIcon(PaintedIcons::addCircle(kColour.primary(), 40));
    add->setIconSize(QSize(40, 40));
    add->setFixedSize(48, 48);
    add->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setRole(add, "floatingButton");
    row->addWidget(add);

    connect(_filterButton, &QToolButton::clicked, this,
            [this] { detached(_showFilterPanel(), QStringLiteral("筛选失败: ")); });
    connect(add, &QToolButton::clicked, this, [this] { detached(_addCustomer(), QStringLiteral("添加客户失败: ")); });
    return bar;
}

void CustomerScreen::_buildSortMenu() {
    _sortMenu = new QMenu(this);
    _sortMenu->setObjectName(QStringLiteral("sortMenu"));
    auto *group = new QActionGroup(_sortMenu);
    for (const auto &[value, label] : entitySortMenuEntries()) {
        QAction *action = _sortMenu->addAction(label);
        action->setObjectName(value);
        action->setData(value);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] { _applySortSelection(value); });
    }
    connect(_sortButton, &QToolButton::clicked, this, [this] {
        _sortMenu->popup(_sortButton->mapToGlobal(QPoint(0, _sortButton->height())));
    });
    _updateSortMenu();
}

void CustomerScreen::_updateSortMenu() {
    const QString current = entitySortValue(_sortField, _sortAscending);
    for (QAction *action : _sortMenu->actions())
        action->setChecked(action->data().toString() == current);
}

void CustomerScreen::_setDeleteMode(bool on) {
    _isDeleteMode = on;
    _delegate->setDeleteMode(on);
    _deleteModeButton->setIcon(on ? PaintedIcons::clear(MaterialColors::grey.shade(800), 22)
                                  : PaintedIcons::deleteOutline(MaterialColors::red.primary(), 22));
    _deleteModeButton->setToolTip(on ? QStringLiteral("取消删除模式") : QStringLiteral("开启删除模式"));
    _list->viewport()->update();
}

void CustomerScreen::_toggleIdSearchMode() {
    _isIdSearchMode = !_isIdSearchMode;
    _searchController->setIdMode(_isIdSearchMode);
    _filterCustomers();
}

void CustomerScreen::_updateSearchButtons() {
    _filterButton->setIcon(
        PaintedIcons::tune(_creatorIdFilter ? kColour.primary() : MaterialColors::grey.shade(600), 24));
}

void CustomerScreen::_updateBody() {
    _countLabel->setText(QStringLiteral("共 %1 位客户").arg(_filteredCustomers.size()));
    if (_isLoading && _customers.isEmpty()) {
        _body->setCurrentIndex(0);
    } else if (!_filteredCustomers.isEmpty()) {
        _body->setCurrentWidget(_list);
    } else {
        _emptyTitle->setText(_hasActiveFilter ? QStringLiteral("没有匹配的客户") : QStringLiteral("暂无客户"));
        _emptyHint->setText(_hasActiveFilter ? QStringLiteral("请尝试其他搜索条件")
                                             : QStringLiteral("点击下方 + 按钮添加客户"));
        _body->setCurrentWidget(_emptyView);
    }
}

// --- loading ---------------------------------------------------------------------------

QCoro::Task<> CustomerScreen::_fetchCustomers(bool isRefresh) {
    const quint64 load = _loads.start();
    const PageGuard self(this);
    auto repository = _repository;
    if (isRefresh) {
        ++_refreshes;
        _pull->setRefreshing(true);
    }
    ScreenActionOptions options;
    options.failureText = QStringLiteral("获取客户列表失败");
    options.setBusy = [this, load, isRefresh](bool busy) {
        if (busy) {
            if (!isRefresh) {
                _isLoading = true;
                _updateBody();
            }
            return;
        }
        if (isRefresh && --_refreshes == 0)
            _pull->setRefreshing(false);
        // Only the newest load says when loading is over.
        if (_loads.isCurrent(load)) {
            _isLoading = false;
            _updateBody();
            emit loadFinished();
        }
    };
    options.showApiError = [this, load](const ApiError &e) {
        if (_loads.isCurrent(load))
            showErrorSnackBar(this, QStringLiteral("获取客户列表失败: ") + e.message);
    };
    const std::function<QCoro::Task<>()> fetch = [this, self, load, repository]() -> QCoro::Task<> {
        auto [customers, highlight] = co_await whenAll(repository->getAllCustomers(), _loadHighlightedIds());
        if (!self || !_loads.isCurrent(load))
            co_return;
        _customers = std::move(customers);
        _sortedCustomers.setRecords(_customers, _sortField, _sortAscending, _sortKeys);
        if (highlight) {
            _highlightInfo = std::move(*highlight);
            _model->setHighlight(_highlightInfo);
        }
        _filterCustomers();
    };
    co_await runScreenAction(this, options, fetch);
}

QCoro::Task<std::optional<HighlightInfo>> CustomerScreen::_loadHighlightedIds() {
    // Only the process-wide service is used after the first wait, never this screen.
    ApiService &api = _apiService;
    try {
        const bool local = co_await api.isLocalWorkspace();
        if (local)
            co_return std::nullopt;
        const std::optional<qint64> workspaceId = api.getWorkspaceId();
        if (!workspaceId)
            co_return std::nullopt;
        NotificationService notifications;
        co_return co_await notifications.getHighlightedEntityIds(*workspaceId, QStringLiteral("customer"));
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载客户高亮失败: ") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

void CustomerScreen::_startReload() { detached(_fetchCustomers(), QStringLiteral("获取客户列表失败: ")); }

void CustomerScreen::_refresh() { detached(_fetchCustomers(true), QStringLiteral("获取客户列表失败: ")); }

// --- filtering, order and letters -----------------------------------------------------

void CustomerScreen::_filterCustomers() {
    const EntityFilter filter{_searchController->text(), _isIdSearchMode, _creatorIdFilter};
    // Filtering the sorted rows keeps their order: the same rows as sorting the filtered ones.
    _filteredCustomers = _sortedCustomers.filtered(filter);
    LetterIndex index = buildLetterIndex(_filteredCustomers, _sortField, _sortKeys);
    _indexLetters = std::move(index.letters);
    _letterFirstIndex = std::move(index.firstIndex);
    _currentLetter = std::move(index.currentLetter);
    _hasActiveFilter = filter.isActive();

    QStringList rowLetters;
    if (!_indexLetters.isEmpty()) {
        rowLetters.reserve(_filteredCustomers.size());
        for (const Customer &customer : std::as_const(_filteredCustomers))
            rowLetters.push_back(_sortKeys.indexLetter(customer.name));
    }
    _model->setRows(_filteredCustomers, rowLetters);
    _updateSearchButtons();
    _updateBody();
}

void CustomerScreen::_applySortSelection(const QString &value) {
    const std::optional<EntitySortSelection> sort = parseEntitySortSelection(value);
    if (!sort)
        return;
    _sortField = sort->field;
    _sortAscending = sort->ascending;
    _sortedCustomers.setOrder(_sortField, _sortAscending, _sortKeys);
    _updateSortMenu();
    _filterCustomers();
}

void CustomerScreen::_handleVisibleItemsChanged() {
    if (_sortField != QLatin1String("name") || _indexLetters.isEmpty() || _filteredCustomers.isEmpty())
        return;
    const QList<VisibleRow> rows = _list->visibleRows();
    if (rows.isEmpty())
        return;
    const std::optional<int> top = chooseTopVisibleRow(rows, int(_filteredCustomers.size()));
    if (!top)
        return;
    const QString letter = _sortKeys.indexLetter(_filteredCustomers.at(*top).name);
    if (letter != _currentLetter && PageGuard(this))
        _scheduleVisibleLetterUpdate(letter);
}

void CustomerScreen::_scheduleVisibleLetterUpdate(const QString &letter) {
    _pendingLetter = letter;
    if (_letterUpdateScheduled)
        return;
    _letterUpdateScheduled = true;
    // Once the events of this turn are handled; the timer goes with the screen.
    QTimer::singleShot(0, this, [this] {
        _letterUpdateScheduled = false;
        if (!PageGuard(this))
            return;
        const std::optional<QString> letter = std::exchange(_pendingLetter, std::nullopt);
        if (!letter || letter == _currentLetter)
            return;
        _currentLetter = letter;
        emit currentLetterChanged(*letter);
    });
}

QCoro::Task<> CustomerScreen::_jumpToLetter(QString letter) {
    const auto it = _letterFirstIndex.constFind(letter);
    if (it == _letterFirstIndex.constEnd() || !_list->isVisible())
        co_return;
    const PageGuard self(this);
    QPointer<PositionedListView> list = _list;
    co_await list->animateToRow(*it);
    if (!self)
        co_return;
    if (letter != _currentLetter)
        _scheduleVisibleLetterUpdate(letter);
}

QCoro::Task<> CustomerScreen::_showFilterPanel() {
    const PageGuard self(this);
    const bool letters = _sortField == QLatin1String("name") && !_indexLetters.isEmpty();
    const EntityFilterPanel::Result result = co_await EntityFilterPanel::choose(
        this, letters ? _indexLetters : QStringList(), _currentLetter, _creatorIdFilter, kColour);
    if (!self)
        co_return;
    if (const auto *jump = std::get_if<EntityFilterPanel::JumpLetter>(&result)) {
        co_await _jumpToLetter(jump->letter);
    } else if (const auto *creator = std::get_if<EntityFilterPanel::CreatorFilter>(&result)) {
        _creatorIdFilter = creator->creatorId;
        _filterCustomers();
    }
}

// --- writes ----------------------------------------------------------------------------

QCoro::Task<> CustomerScreen::_write(QString failureText, std::function<QCoro::Task<>()> action) {
    ScreenActionOptions options;
    options.failureText = std::move(failureText);
    options.display = FailureDisplay::errorDialog;
    options.showApiError = [this](const ApiError &e) { _showErrorDialog(e.message); };
    co_await runScreenAction(this, options, std::move(action));
}

QCoro::Task<> CustomerScreen::_addCustomer() {
    const PageGuard self(this);
    const std::optional<Json> result = co_await _openers.customerDialog(this, std::nullopt);
    if (!self || !result)
        co_return;
    const PartyBody body = bodyFrom(*result, std::nullopt);
    auto repository = _repository;
    const std::function<QCoro::Task<>()> create = [this, self, repository, body]() -> QCoro::Task<> {
        co_await repository->createCustomer(body);
        if (!self)
            co_return;
        _startReload();
        showSuccessSnackBar(this, QStringLiteral("客户添加成功"));
    };
    co_await _write(QStringLiteral("添加客户失败"), create);
}

QCoro::Task<> CustomerScreen::_editCustomer(Customer customer) {
    const PageGuard self(this);
    const std::optional<Json> result = co_await _openers.customerDialog(this, customer.toJson());
    if (!self || !result)
        co_return;
    const PartyBody body = bodyFrom(*result, customer.note);
    auto repository = _repository;
    const qint64 id = customer.id;
    const std::function<QCoro::Task<>()> update = [this, self, repository, id, body]() -> QCoro::Task<> {
        co_await repository->updateCustomer(id, body);
        if (!self)
            co_return;
        _startReload();
        showSuccessSnackBar(this, QStringLiteral("客户更新成功"));
    };
    co_await _write(QStringLiteral("更新客户失败"), update);
}

QCoro::Task<> CustomerScreen::_deleteCustomer(Customer customer) {
    const PageGuard self(this);
    auto repository = _repository;
    RelatedRecordCounts counts;
    try {
        counts = co_await repository->getCustomerRelatedRecords(customer.id);
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("查询关联记录失败: ") + e.message;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("查询关联记录失败: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    const qint64 total = counts.total();
    const ConfirmDialog::Look look{total > 0 ? QStringLiteral("确认删除") : QStringLiteral("确认"), total > 0, total > 0};
    const bool confirmed = co_await _openers.list.confirmWithLook(
        this, QStringLiteral("确认删除"), partyDeleteMessage(deleteTexts(), customer.name, counts), look);
    if (!self || !confirmed)
        co_return;
    const qint64 id = customer.id;
    const QString done = partyDeletedText(deleteTexts(), customer.name, total);
    const std::function<QCoro::Task<>()> remove = [this, self, repository, id, done]() -> QCoro::Task<> {
        co_await repository->deleteCustomer(id);
        if (!self)
            co_return;
        _startReload();
        showSuccessSnackBar(this, done);
    };
    co_await _write(QStringLiteral("删除客户失败"), remove);
}

void CustomerScreen::_showErrorDialog(const QString &message) {
    if (PageGuard(this))
        _openers.list.showError(this, message);
}

void CustomerScreen::_showCustomerDetailDialog(const Customer &) {
    // The entity detail dialog and the statement, dealings and records screens it leads to
    // come with their own screens; until then a tap on a card opens nothing.
}

// --- pointer and focus ----------------------------------------------------------------

bool CustomerScreen::eventFilter(QObject *watched, QEvent *event) {
    const bool onList = watched == _list->viewport() || watched == _emptyView->viewport();
    if (onList) {
        // A tap outside the search field, or a drag of the list, ends its edit.
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool drag = event->type() == QEvent::MouseMove &&
                          (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton);
        if (press || drag)
            _searchController->edit()->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}
