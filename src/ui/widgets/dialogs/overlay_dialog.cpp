#include "widgets/dialogs/overlay_dialog.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/edge_scroll_area.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {
constexpr int kRadius = 16;

// The overlay dialogs open now, the last opened on top. Only the top one takes presses
// outside itself and keys aimed behind it; the ones beneath leave the top one alone.
QList<QPointer<OverlayDialog>> &openDialogs() {
    static QList<QPointer<OverlayDialog>> dialogs;
    return dialogs;
}

void forget(OverlayDialog *dialog) {
    openDialogs().removeIf([dialog](const QPointer<OverlayDialog> &d) { return !d || d == dialog; });
}
} // namespace

OverlayDialog::OverlayDialog(QWidget *context, bool dismissOnOutsidePress)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      _window(context ? context->window() : nullptr), _dismissible(dismissOnOutsidePress),
      _escapeCloses(dismissOnOutsidePress) {
    setAttribute(Qt::WA_StyledBackground, false);
}

OverlayDialog::~OverlayDialog() {
    forget(this);
    _removeFilter();
    _removeScrim();
}

void OverlayDialog::_installFilter() {
    if (!_filtering) {
        qApp->installEventFilter(this);
        _filtering = true;
    }
}

void OverlayDialog::_removeFilter() {
    if (_filtering) {
        qApp->removeEventFilter(this);
        _filtering = false;
    }
}

void OverlayDialog::_removeScrim() {
    // Hidden at once: deleted later, it would dim the window until the event loop next ran
    // deferred deletions, and the page beneath would read as covered meanwhile.
    if (_scrim) {
        _scrim->hide();
        _scrim->deleteLater();
    }
    _scrim = nullptr;
}

void OverlayDialog::addTitleRow(QLayout *layout, const QIcon &icon, const QString &title) {
    auto *row = new QWidget(this);
    auto *titleRow = new QHBoxLayout(row);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(icon.pixmap(26, 26));
    titleRow->addWidget(iconLabel);
    auto *heading = new QLabel(row);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(title);
    ComponentStyles::setRole(heading, "overlayTitle");
    titleRow->addWidget(heading, 1);
    layout->addWidget(row);
}

QToolButton *OverlayDialog::makeCloseButton(QWidget *parent) {
    auto *close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(MaterialIcons::icon("clear", ComponentStyles::brand().mutedText, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("关闭"));
    ComponentStyles::setRole(close, "iconButton");
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    return close;
}

QSize OverlayDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(480, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

int OverlayDialog::contentHeightFor(int width) const {
    if (!layout())
        return sizeHint().height();
    layout()->activate();
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void OverlayDialog::_place() {
    const QSize area = _window ? _window->size() : QSize(1000, 800);
    const QSize limit = maximumSizeFor(area);
    // The dialog takes the width it may have, and the height its contents need at that width.
    setMaximumSize(limit);
    resize(limit.width(), qMin(limit.height(), contentHeightFor(limit.width())));
    if (_window)
        move(topLeftOver(QRect(_window->mapToGlobal(QPoint(0, 0)), area), size()));
}

void OverlayDialog::_followForms() {
    for (EdgeScrollArea *area : findChildren<EdgeScrollArea *>()) {
        if (area->window() != this)
            continue;
        area->setMarksMoreBelow(true);
        connect(area, &EdgeScrollArea::bandsChanged, this, &OverlayDialog::_closeGapBelowForm, Qt::UniqueConnection);
    }
}

void OverlayDialog::_closeGapBelowForm() {
    // A form taller than the dialog ends its view above the field its edge would cut, which left
    // a blank over the buttons that read as the form's end while a field waited below: the dialog
    // gives that blank up instead, and the view's shaded edge and scroll bar show it goes on. Only
    // for the form as it opens (at its top); a band that a scroll brings is the user's own view.
    if (!isVisible() || _covered)
        return;
    for (EdgeScrollArea *area : findChildren<EdgeScrollArea *>()) {
        if (area->window() != this || !area->isVisible() || area->verticalScrollBar()->value() != 0)
            continue;
        const int band = area->bottomBand();
        if (band <= 0)
            continue;
        resize(width(), height() - band);
        if (_window)
            move(topLeftOver(QRect(_window->mapToGlobal(QPoint(0, 0)), _window->size()), size()));
        return;
    }
}

QPoint OverlayDialog::topLeftOver(const QRect &window, const QSize &size) const {
    return QPoint(window.x() + (window.width() - size.width()) / 2, window.y() + (window.height() - size.height()) / 2);
}

void OverlayDialog::showOverWindow() {
    _place();
    _followForms();
    if (_window && !_scrim) {
        _scrim = new QWidget(_window);
        _scrim->setObjectName(QStringLiteral("dialogScrim"));
        _scrim->setAttribute(Qt::WA_StyledBackground, true);
        ComponentStyles::setRole(_scrim, "scrim");
        _scrim->setGeometry(_window->rect());
        _scrim->show();
        _scrim->raise();
    }
    _installFilter();
    if (!openDialogs().contains(this)) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused && _window)
            focused = _window->focusWidget();
        _focusBefore = focused;
    }
    setProperty(PageGuard::closedProperty, false);
    forget(this);
    openDialogs().append(this);
    setResult(0);
    show();
    raise();
    _takeFocus();
    activateWindow();
}

void OverlayDialog::_takeFocus() {
    const auto usable = [this](QWidget *w) { return w && w->isEnabled() && w->isVisibleTo(this); };
    QWidget *first = usable(_initialFocus) ? _initialFocus.data() : nullptr;
    for (QWidget *w = nextInFocusChain(); !first && w && w != this; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && usable(w) && isAncestorOf(w))
            first = w;
    // Set before the window is active: it is the focus the activation hands out.
    (first ? first : this)->setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::_giveFocusBack() {
    QWidget *widget = _focusBefore;
    _focusBefore = nullptr;
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::setSave(DialogButtonRow buttons, std::function<QCoro::Task<bool>()> save, const QString &savingText) {
    _formSave.setUp(this, buttons, savingText);
    _formSave.setSave([save = std::move(save)](Json) { return save(); });
}

void OverlayDialog::acceptThroughSave() {
    if (!_formSave.hasSave()) {
        accept();
        return;
    }
    _formSave.finish(Json(), [](Json) {});
}

void OverlayDialog::done(int result) {
    if (_formSave.holdsOpen(result))
        return;
    // Closed once: `finished` is awaited, and a second emission would resume a finished wait.
    if (!PageGuard(this))
        return;
    PageGuard::markClosed(this);
    forget(this);
    _removeScrim();
    _removeFilter();
    disconnect(_coverWatch);
    _covered = false;
    // Hidden before the focus goes back, and before anyone waiting on `finished` moves it on.
    hide();
    _giveFocusBack();
    QDialog::done(result);
}

void OverlayDialog::hideWhileCovered(QWidget *page) {
    Navigator *navigator = Navigator::of(page);
    if (!navigator || !PageGuard(this))
        return;
    disconnect(_coverWatch);
    const QPointer<QWidget> screen(page);
    const QPointer<Navigator> nav(navigator);
    _coverWatch = connect(navigator, &Navigator::pagesChanged, this, [this, screen, nav] {
        if (!screen || !nav || !nav->pages().contains(screen)) {
            // The screen beneath is gone: nothing is left for the dialog to come back to.
            disconnect(_coverWatch);
            reject();
            return;
        }
        if (nav->top() == screen)
            _uncover();
        else
            _cover();
    });
    if (navigator->top() != page)
        _cover();
}

void OverlayDialog::_cover() {
    if (_covered || !PageGuard(this))
        return;
    _covered = true;
    forget(this);
    _removeFilter();
    if (_scrim)
        _scrim->hide();
    hide();
}

void OverlayDialog::_uncover() {
    if (!_covered || !PageGuard(this))
        return;
    _covered = false;
    if (_scrim) {
        _scrim->setGeometry(_window->rect());
        _scrim->show();
        _scrim->raise();
    }
    _installFilter();
    forget(this);
    openDialogs().append(this);
    _place();
    show();
    raise();
    _takeFocus();
    activateWindow();
}

bool OverlayDialog::_isOnTop() const { return !openDialogs().isEmpty() && openDialogs().last() == this; }

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    if (watched == _window && (type == QEvent::Resize || type == QEvent::Move)) {
        if (_scrim)
            _scrim->setGeometry(_window->rect());
        if (isVisible())
            _place();
    }
    if (!isVisible() || !_isOnTop())
        return QDialog::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if ((watched->isWidgetType() || watched->isWindowType()) && !_holds(watched)) {
            if (_dismissible)
                reject();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window behind may still hold the keyboard (a window manager that kept it, a
        // click on it): its keys act in the dialog, as if it had had the focus all along.
        if (_isBehind(watched)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QWidget *target = focusWidget();
            QCoreApplication::sendEvent(target ? target : this, &copy);
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // Accepted: no shortcut of the window behind fires.
        if (_isBehind(watched)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::InputMethod:
        if (_isBehind(watched))
            return true;
        break;
    case QEvent::WindowActivate:
        if (watched == _window)
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && _isOnTop())
                    activateWindow();
            });
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {
// The widget that `target` (a widget or a native window) belongs to.
const QWidget *widgetOf(const QObject *target) {
    if (target->isWidgetType())
        return static_cast<const QWidget *>(target);
    const auto *window = qobject_cast<const QWindow *>(target);
    if (!window)
        return nullptr;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops)
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}
} // namespace

bool OverlayDialog::_holds(QObject *target) const {
    // Presses in this dialog, or in anything opened over it, go on as usual.
    for (const QWidget *w = widgetOf(target); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool OverlayDialog::_isBehind(QObject *target) const {
    const QWidget *widget = widgetOf(target);
    if (!widget)
        return false;
    const QWidget *top = widget->window();
    if (top == this)
        return false;
    if (top == _window)
        return true;
    // A dialog beneath this one is behind it as well.
    const auto *dialog = qobject_cast<const OverlayDialog *>(top);
    return dialog && openDialogs().contains(const_cast<OverlayDialog *>(dialog));
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && !_escapeCloses) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 31), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void OverlayDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
