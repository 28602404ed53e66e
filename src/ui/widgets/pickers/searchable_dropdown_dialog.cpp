/*
 * Shows a searchable list in a frameless dialog and keeps the item the user picks. Typing filters
 * the model through _onSearchChanged, which swaps the list for the "no match" label when nothing
 * is left and fits the dialog's height again. Mouse clicks and keyboard picks both end in
 * _onRowClicked, which stores the item and accepts. The dialog is shown with showOverWindow, which
 * sizes and places it and installs an application-wide event filter; that filter catches presses
 * outside and is taken off again when the dialog finishes or is destroyed.
 */
#include "widgets/pickers/searchable_dropdown_dialog.h"

#include "services/app_style_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/pickers/searchable_dropdown_model.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kIconSize = 22;
constexpr int kRowPaddingX = 12;
constexpr int kRowMinPaddingY = 10;

// One row: the label (elided), and a check mark at the end of the selected row.
class DropdownRowDelegate : public QStyledItemDelegate {
public:
    DropdownRowDelegate(QColor primary, QObject *parent) : QStyledItemDelegate(parent), _primary(primary) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QFontMetrics fm(index.data(Qt::FontRole).value<QFont>());
        // A row is at least 48 pixels high: a font 18 high needs only 18 + 20 = 38 and gets 48,
        // one 34 high gets 54.
        return QSize(option.rect.width(), qMax(48, fm.height() + 2 * kRowMinPaddingY));
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) {
            // The keyboard's row: what Enter or Space picks.
            QColor mark = _primary;
            mark.setAlpha(36);
            p->fillRect(option.rect, mark);
        } else if (option.state & QStyle::State_MouseOver) {
            p->fillRect(option.rect, QColor(0, 0, 0, 10));
        }
        // This is the entry that was chosen when the dialog opened, which is separate from
        // State_Selected, the row the keyboard is on. One row can be both.
        const bool selected = index.data(SearchableDropdownModel::IsSelectedRole).toBool();
        QRect text = option.rect.adjusted(kRowPaddingX, 0, -kRowPaddingX, 0);
        if (selected) {
            // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right()
            // at 299 the 22 pixel icon covers 278 to 299, and the text then ends at 262.
            const QRect icon(text.right() - kIconSize + 1, text.center().y() - kIconSize / 2, kIconSize, kIconSize);
            MaterialIcons::icon("check", _primary, kIconSize).paint(p, icon);
            text.setRight(icon.left() - 16);
        }
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        p->setFont(font);
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        // The text is cut only after the check mark has taken its room, so a long label ends
        // before the icon instead of running under it.
        const QString label = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
        p->restore();
    }

private:
    QColor _primary;
};

} // namespace

SearchableDropdownDialog::SearchableDropdownDialog(SearchableDropdownItems items, const QVariant &selectedValue,
                                                   const QString &title, QWidget *window)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint), _window(window) {
    setObjectName(QStringLiteral("searchableDropdownDialog"));
    setWindowTitle(title);
    // It holds the focus as it opens, but is no Tab stop: Tab goes round the list and the search.
    setFocusPolicy(Qt::ClickFocus);
    const AppTheme theme = AppStyleService::instance().getCurrentTheme();
    const QColor primary = theme.colorScheme.primary;
    const QColor onSurface = theme.colorScheme.onSurface;
    _model = new SearchableDropdownModel(std::move(items), selectedValue, primary, onSurface, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _title->setContentsMargins(16, 16, 16, 10);
    ComponentStyles::setRole(_title, "dropdownTitle");
    layout->addWidget(_title);

    // The search input: a rounded box holding a search icon, the text and, while there is text,
    // a clear button.
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("searchBox"));
    ComponentStyles::setRole(box, "searchBox");
    ComponentStyles::setState(box, "focused", false);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *searchIcon = new QLabel(box);
    searchIcon->setPixmap(MaterialIcons::icon("search", theme.brand.mutedText, kIconSize).pixmap(kIconSize, kIconSize));
    row->addWidget(searchIcon);
    _search = new QLineEdit(box);
    _search->setObjectName(QStringLiteral("searchInput"));
    _search->setPlaceholderText(QStringLiteral("搜索..."));
    QPalette hint = _search->palette();
    // The opacity works out as 0.6 * 0.65 * 255 = 99.45, rounded to 99.
    hint.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, qRound(0.6 * 0.65 * 255)));
    _search->setPalette(hint);
    _search->installEventFilter(this);
    row->addWidget(_search, 1);
    auto *clearButton = new QToolButton(box);
    clearButton->setObjectName(QStringLiteral("clearSearchButton"));
    clearButton->setIcon(MaterialIcons::icon("clear", theme.brand.mutedText, kIconSize));
    clearButton->setIconSize(QSize(kIconSize, kIconSize));
    clearButton->setCursor(Qt::PointingHandCursor);
    // Without a focus policy a click on the button leaves the focus in the search input, so the
    // user can type on straight away.
    clearButton->setFocusPolicy(Qt::NoFocus);
    clearButton->setVisible(false);
    row->addWidget(clearButton);
    connect(clearButton, &QToolButton::clicked, _search, &QLineEdit::clear);
    // Blanks alone search for nothing, so there is nothing to clear.
    connect(_search, &QLineEdit::textChanged, clearButton, [clearButton](const QString &text) {
        clearButton->setVisible(!text.trimmed().isEmpty());
    });
    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 0, 12, 6);
    searchRow->addWidget(box);
    layout->addLayout(searchRow);

    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("resultList"));
    _list->setModel(_model);
    _list->setItemDelegate(new DropdownRowDelegate(primary, _list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row at a time is the keyboard's: arrows move it, Enter or Space picks it.
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter sees the list's keys before the list does, which lets Space and Enter pick a row,
    // and it marks a row when the list gets the focus.
    _list->installEventFilter(this);
    ComponentStyles::setRole(_list, "plainList");
    _list->viewport()->setAutoFillBackground(false);
    connect(_list, &QListView::clicked, this, &SearchableDropdownDialog::_onRowClicked);
    layout->addWidget(_list);

    _noMatch = new QLabel(QStringLiteral("无匹配结果"), this);
    _noMatch->setObjectName(QStringLiteral("noMatchLabel"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setContentsMargins(16, 28, 16, 28);
    ComponentStyles::setRole(_noMatch, "noMatch");
    layout->addWidget(_noMatch);

    // The rows come first: Tab, then Space picks as a list does; the next Tab reaches the search.
    QWidget::setTabOrder(_list, _search);
    connect(_search, &QLineEdit::textChanged, this, &SearchableDropdownDialog::_onSearchChanged);
    // Called once by hand, as no textChanged has come yet: it settles whether the list or the "no
    // match" label shows for the initial items. No row is marked, because the text is empty.
    _onSearchChanged(QString());
}

// Covers a dialog that is deleted while still open. Removing a filter that is no longer installed
// does nothing.
SearchableDropdownDialog::~SearchableDropdownDialog() { qApp->removeEventFilter(this); }

QSize SearchableDropdownDialog::maximumSizeFor(const QSize &windowSize) {
    // The width is the window's less 32, kept between 280 and 320: 330 gives 298, 1000 gives 320.
    // The height is 55% of the window's, or the window's less 72 where that is smaller: 800 gives
    // 440, while 150 gives 78. A window lower than 72 gives 0, not a negative height.
    const int width = qBound(280, windowSize.width() - 32, 320);
    const int height = qMin(int(windowSize.height() * 0.55), windowSize.height() - 72);
    return QSize(width, qMax(0, height));
}

void SearchableDropdownDialog::showOverWindow() {
    // The size must be settled first, since the centring below uses width() and height().
    _fitToContents();
    if (_window) {
        const QRect area(_window->mapToGlobal(QPoint(0, 0)), _window->size());
        const int x = area.left() + (area.width() - width()) / 2;
        // Centred, but at least 36 pixels below the window's top edge.
        const int y = qMax(area.top() + 36, area.top() + (area.height() - height()) / 2);
        move(x, y);
    }
    // Installed on the application, because a press outside goes to widgets this dialog does not
    // own. It must come off when the dialog closes, or the dialog would go on receiving the whole
    // application's events.
    qApp->installEventFilter(this);
    connect(this, &QDialog::finished, this, [this] { qApp->removeEventFilter(this); });
    setResult(0);
    // The search input does not take the focus by itself.
    setFocus();
    show();
    raise();
    activateWindow();
}

void SearchableDropdownDialog::_onSearchChanged(const QString &text) {
    // The model is filtered first; the row count and the marked row below refer to the filtered
    // rows.
    _model->setSearchText(text);
    const bool empty = _model->rowCount() == 0;
    _list->setVisible(!empty);
    _noMatch->setVisible(empty);
    // While a search narrows the list, Enter takes its first match.
    if (!empty && !text.trimmed().isEmpty())
        _setCurrentRow(0);
    // Before the dialog is shown, showOverWindow does the fitting. Later fits change the height
    // only and leave the top edge where it is, so the search input does not move under the user's
    // typing.
    if (isVisible())
        _fitToContents();
}

// Looks only at the rows the search has left, so a chosen entry that is filtered out gives row 0.
// An empty model gives 0 as well, which _setCurrentRow then ignores as an invalid index.
int SearchableDropdownDialog::_startRow() const {
    for (int row = 0; row < _model->rowCount(); ++row)
        if (_model->index(row, 0).data(SearchableDropdownModel::IsSelectedRole).toBool())
            return row;
    return 0;
}

void SearchableDropdownDialog::_setCurrentRow(int row) {
    const QModelIndex index = _model->index(row, 0);
    if (index.isValid())
        _list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool SearchableDropdownDialog::_moveCurrent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return false;
    }
    // With no rows the key is still taken as handled, so it has no other effect.
    if (_model->rowCount() == 0)
        return true;
    // The first move lands on the chosen entry (or the first one); later ones go from there.
    if (!_list->currentIndex().isValid()) {
        _setCurrentRow(_startRow());
        return true;
    }
    // The list's own key handling does the move, including paging and scrolling. It gets a fresh
    // event, so the one being delivered is left as it was.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(_list, &copy);
    return true;
}

bool SearchableDropdownDialog::_pickCurrent() {
    // The list is hidden when nothing matches, and then there is nothing to pick. isHidden() asks
    // about the list's own flag, whereas isVisible() would also be false whenever the dialog is
    // not shown. A false return lets the caller pass the key on.
    const QModelIndex index = _list->isHidden() ? QModelIndex() : _list->currentIndex();
    if (!index.isValid())
        return false;
    _onRowClicked(index);
    return true;
}

void SearchableDropdownDialog::_onRowClicked(const QModelIndex &index) {
    if (!index.isValid())
        return;
    // The index is a row of the filtered model, so the item is looked up there. It must be stored
    // before accept(), because that emits `finished`, after which chosenItem() is read.
    _chosen = _model->itemAt(index.row());
    accept();
}

// Gives the list the height of its rows, as far as the limit allows, and the dialog the sum. In a
// window 800 high the limit is 440: with 130 for the other parts, 20 rows of 48 (960) are cut to
// 310 and scroll, while 3 rows (144) make a dialog 274 high.
void SearchableDropdownDialog::_fitToContents() {
    const QSize limit = maximumSizeFor(_window ? _window->size() : QSize(1000, 800));
    setFixedWidth(limit.width());
    int listHeight = 0;
    if (!_list->isHidden()) {
        // At zero height the list adds nothing to the layout's total, so `chrome` below measures
        // just the other parts.
        _list->setFixedHeight(0);
        for (int r = 0; r < _model->rowCount(); ++r)
            listHeight += _list->sizeHintForRow(r);
    }
    // Makes the layout take in the changed sizes and visibility before it is measured.
    layout()->activate();
    const int chrome = layout()->totalHeightForWidth(limit.width());
    listHeight = qMax(0, qMin(listHeight, limit.height() - chrome));
    if (!_list->isHidden())
        _list->setFixedHeight(listHeight);
    // In a very low window the other parts alone can pass the limit; the list then gets 0 and the
    // dialog stops at the limit.
    setFixedHeight(qMin(limit.height(), chrome + listHeight));
}

// Serves the filters on the search input and the list as well as the one on the application. While
// the dialog is open, an event for either of those two widgets comes here first through the
// application and then through the widget; returning true the first time stops it, so a handled
// key acts once.
bool SearchableDropdownDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QWidget *box = _search->parentWidget();
        ComponentStyles::setState(box, "focused", event->type() == QEvent::FocusIn);
        return false;
    }
    const auto type = event->type();
    if (type == QEvent::KeyPress && (watched == _search || watched == _list)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the search input a space is text; in the list it picks, as Enter does.
        if ((enter || (watched == _list && key->key() == Qt::Key_Space)) && _pickCurrent())
            return true;
        if (watched == _search && _moveCurrent(key))
            return true;
    }
    // Reaching the list by Tab marks the starting row, so that Space or Enter has something to
    // pick. A row already marked is kept.
    if (watched == _list && type == QEvent::FocusIn && !_list->currentIndex().isValid())
        _setCurrentRow(_startRow());
    if (isVisible() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // A press anywhere outside the dialog dismisses it and goes no further.
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *window = qobject_cast<QWindow *>(watched);
        // Qt delivers a press to the native window first and then to the widget in it, so both
        // kinds of receiver are checked. Other objects are passed over, as they say nothing about
        // where the press was.
        if (widget || window) {
            const bool inside = widget ? widget->window() == this : window == windowHandle();
            if (!inside) {
                reject();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SearchableDropdownDialog::keyPressEvent(QKeyEvent *event) {
    // The dialog itself holds the focus when it opens: the arrows lead into the list.
    if (_moveCurrent(event)) {
        if (!_list->isHidden())
            _list->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && _pickCurrent())
        return;
    // The remaining keys keep QDialog's behaviour, among them Escape, which rejects.
    QDialog::keyPressEvent(event);
}

void SearchableDropdownDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int radius = qMax(8, AppStyleService::instance().getCurrentTheme().dialog.radius);
    p.setPen(QPen(QColor(0, 0, 0, 31), 1));
    p.setBrush(Qt::white);
    // A pen one pixel wide is centred on its path, so moving the path in by half a pixel keeps the
    // whole line inside the dialog.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void SearchableDropdownDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The contents are clipped to the rounded shape.
    const int radius = qMax(8, AppStyleService::instance().getCurrentTheme().dialog.radius);
    // The mask depends on the size and is built again on each resize, such as when a search
    // changes the height. Its radius must match the one in paintEvent, or the corners would cut
    // into the drawn border.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
