#include "look_check.h"
#include "look_check_parts.h"
#include "look_check_texts.h"

#include "styling/drop_down_placement.h"
#include "widgets/dialogs/dialog_button_row.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <QAbstractSpinBox>

#include <cmath>
#include <optional>

namespace {

using namespace LookCheckParts;




// An elided text carries its full text as the tool tip.
bool elidedWithTip(const QWidget *w, const QString &text) {
    return text.contains(QChar(0x2026)) && !w->toolTip().isEmpty() && !w->toolTip().contains(QChar(0x2026));
}


// The whole of an elided text: the "fullText" a widget keeps, else its plain tool tip.
QString fullTextOf(const QWidget *w) {
    const QVariant kept = w->property("fullText");
    if (kept.isValid())
        return kept.toString();
    QTextDocument tip;
    tip.setHtml(w->toolTip());
    return tip.toPlainText();
}

// An elided text is cut to its room once; a widget that has grown since shows "…" for nothing.
void checkElidedWithRoom(QLabel *label, const QString &text, QStringList &out) {
    if (!text.contains(QChar(0x2026)) || label->wordWrap())
        return;
    const QString full = fullTextOf(label);
    if (full.isEmpty() || full.contains(QChar(0x2026)) || full == text)
        return;
    const int need = label->fontMetrics().horizontalAdvance(full);
    const int room = label->contentsRect().width();
    if (need <= room)
        out << QStringLiteral("%1: text elided although its %2 px hold the whole (%3 px): \"%4\"")
                   .arg(where(label))
                   .arg(room)
                   .arg(need)
                   .arg(shown(full));
}

void checkLabel(QLabel *label, QStringList &out) {
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull())
        return;
    checkElidedWithRoom(label, text, out);
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height() + kSlack)
            out << QStringLiteral("%1: text cut, needs %2 px of height, has %3: \"%4\"")
                       .arg(where(label))
                       .arg(need)
                       .arg(label->height())
                       .arg(shown(text));
        return;
    }
    const QSize need = label->minimumSizeHint();
    if (need.width() > label->width() + kSlack && !elidedWithTip(label, text))
        out << QStringLiteral("%1: text cut, needs %2 px of width, has %3: \"%4\"")
                   .arg(where(label))
                   .arg(need.width())
                   .arg(label->width())
                   .arg(shown(text));
    else if (need.height() > label->height() + kSlack)
        out << QStringLiteral("%1: text cut, needs %2 px of height, has %3: \"%4\"")
                   .arg(where(label))
                   .arg(need.height())
                   .arg(label->height())
                   .arg(shown(text));
}


void checkButton(QAbstractButton *button, QStringList &out) {
    const QString text = withoutMnemonic(button->text());
    if (text.trimmed().isEmpty())
        return;
    const QFontMetrics fm = button->fontMetrics();
    int room = button->width();
    int need = fm.horizontalAdvance(text);
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // The size the style gives the button's contents: padding, border and margins around
        // icon and text. Asked without the text, since some styles stretch any text button to
        // a minimum width that says nothing about the text.
        QStyleOptionButton option;
        option.initFrom(push);
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        QSize contents(need, fm.height());
        if (!push->icon().isNull())
            contents.rwidth() += push->iconSize().width() + 4;
        need = push->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, push).width();
        room = push->width();
    } else if (auto *tool = qobject_cast<QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        need = tool->sizeHint().width();
        room = tool->width();
    } else {
        return; // check boxes, radio buttons and switches draw their own text
    }
    if (need > room + kSlack && !elidedWithTip(button, text))
        out << QStringLiteral("%1: button text cut, needs %2 px, has %3: \"%4\"")
                   .arg(where(button))
                   .arg(need)
                   .arg(room)
                   .arg(shown(text));
    if (fm.height() > button->height() + kSlack)
        out << QStringLiteral("%1: button text cut, needs %2 px of height, has %3: \"%4\"")
                   .arg(where(button))
                   .arg(fm.height())
                   .arg(button->height())
                   .arg(shown(text));
}

void checkTextView(QTextEdit *view, QStringList &out) {
    if (view->document()->isEmpty())
        return;
    // A view that scrolls shows the rest on demand; one without a scroll bar must hold it all.
    const QScrollBar *bar = view->verticalScrollBar();
    const bool scrolls = bar->isVisible() && bar->maximum() > 0;
    const int need = qCeil(view->document()->size().height());
    const int has = view->viewport()->height();
    if (!scrolls && need > has + kSlack && view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        out << QStringLiteral("%1: text view cut, its document needs %2 px of height, shows %3: \"%4\"")
                   .arg(where(view))
                   .arg(need)
                   .arg(has)
                   .arg(shown(view->document()->toPlainText()));
    else if (!scrolls && bar->value() > 0)
        out << QStringLiteral("%1: text view scrolled away from its top without a scroll bar").arg(where(view));
}

// The content of a scroll area may be larger than the viewport that clips it.
bool clipsItsChildren(const QWidget *parent) {
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// A list of rows as wide as itself that scrolls sideways by a few pixels: a bar for nothing.
void checkListScrollsSideways(QListView *view, QStringList &out) {
    // The file dialog's sidebar lists the machine's own folders (the home folder by its name):
    // how far it scrolls says something about the machine, not about the application.
    if (view->inherits("QSidebar"))
        return;
    const QScrollBar *bar = view->horizontalScrollBar();
    if (!bar->isVisible() || bar->maximum() <= 0)
        return;
    if (bar->maximum() < bar->singleStep() + 24)
        out << QStringLiteral("%1: scrolls sideways by only %2 px").arg(where(view)).arg(bar->maximum());
}

void checkInsideParent(QWidget *w, QStringList &out) {
    QWidget *parent = w->parentWidget();
    if (!parent || w->isWindow() || clipsItsChildren(parent))
        return;
    const QRect room = parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (!room.contains(w->geometry()))
        out << QStringLiteral("%1: drawn outside its parent (%2,%3 %4x%5 in %6x%7)")
                   .arg(where(w))
                   .arg(w->x())
                   .arg(w->y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(parent->width())
                   .arg(parent->height());
}

// An open drop-down shows every entry while its screen has room for them.
void checkDropDownList(QWidget *popup, QStringList &out) {
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    auto *view = popup->findChild<QAbstractItemView *>();
    if (!combo || !view || !view->model())
        return;
    const int rows = qMin(view->model()->rowCount(view->rootIndex()), combo->maxVisibleItems());
    int need = 0;
    for (int row = 0; row < rows; ++row)
        need += view->sizeHintForRow(row);
    const QScreen *screen = popup->screen();
    // The room its place left it (clear of the field's caption and the dialog's answers), else
    // the screen's.
    const QVariant placed = popup->property(DropDownPlacement::kRoomProperty);
    const int room = placed.isValid() ? placed.toInt() : screen ? screen->availableGeometry().height() : need;
    if (need <= room && view->viewport()->height() + kSlack < need)
        out << QStringLiteral("%1: drop-down list shows %2 px of its %3 px of entries")
                   .arg(where(combo))
                   .arg(view->viewport()->height())
                   .arg(need);
}




// The chosen row of an open list is painted in the view's highlight colours: its text must stay
// readable on its background (3:1, the least for large text).
void checkSelectedRowContrast(QWidget *popup, QStringList &out) {
    auto *view = popup->findChild<QAbstractItemView *>();
    if (!view)
        return;
    const QPalette palette = view->palette();
    const QColor background = over(palette.color(QPalette::Active, QPalette::Highlight), palette.color(QPalette::Active, QPalette::Base));
    const QColor text = over(palette.color(QPalette::Active, QPalette::HighlightedText), background);
    const double ratio = contrast(text, background);
    if (ratio < 3.0)
        out << QStringLiteral("%1: the chosen row's text has a contrast of %2:1 on its background (%3 on %4)")
                   .arg(where(popup->parentWidget() ? popup->parentWidget() : popup))
                   .arg(ratio, 0, 'f', 1)
                   .arg(text.name(), background.name());
}

// A pop-up (a drop-down list, a menu) opens within the window it belongs to.
void checkPopupInsideItsWindow(QWidget *popup, QStringList &out) {
    QWidget *owner = popup->parentWidget();
    if (!owner)
        return;
    QWidget *window = owner->window();
    if (!window || window == popup)
        return;
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (!room.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(popup->geometry()))
        out << QStringLiteral("%1: pop-up leaves its window (%2,%3 %4x%5 outside %6,%7 %8x%9)")
                   .arg(where(owner))
                   .arg(popup->x())
                   .arg(popup->y())
                   .arg(popup->width())
                   .arg(popup->height())
                   .arg(room.x())
                   .arg(room.y())
                   .arg(room.width())
                   .arg(room.height());
}

// An open list leaves its dialog's answers ("保存", "取消") in sight.
void checkListClearOfAnswers(QWidget *popup, QStringList &out) {
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    if (!combo)
        return;
    static const QStringList names{QStringLiteral("saveButton"), QStringLiteral("cancelButton"), QStringLiteral("confirmButton")};
    for (QWidget *w : combo->window()->findChildren<QWidget *>()) {
        if (!visibleOnScreen(w) || !(w->property(kDialogActionsProperty).toBool() || names.contains(w->objectName())))
            continue;
        const QRect answers(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (answers.intersects(popup->geometry()))
            out << QStringLiteral("%1: open list covers the dialog's %2").arg(where(combo), where(w));
    }
}

// The title of a dialog or a sheet: a list over it hides what the dialog is for.
bool isDialogTitle(const QWidget *w) {
    static const QStringList names{QStringLiteral("dialogTitle"), QStringLiteral("sheetTitle"), QStringLiteral("detailTitle")};
    return qobject_cast<const QLabel *>(w) && names.contains(w->objectName());
}

// An open list leaves its dialog's title in sight.
void checkListClearOfTitle(QWidget *popup, QStringList &out) {
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    if (!combo)
        return;
    for (QWidget *w : combo->window()->findChildren<QWidget *>())
        if (visibleOnScreen(w) && isDialogTitle(w) && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(popup->geometry()))
            out << QStringLiteral("%1: open list covers the title %2").arg(where(combo), where(w));
}

// An open list belongs to a field the user sees: none scrolled out of sight, or cut by the edge
// of its scrolling form.
void checkListFieldInSight(QWidget *popup, QStringList &out) {
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    if (!combo)
        return;
    const QRect seen = combo->visibleRegion().boundingRect();
    if (seen.height() + kSlack < combo->height() || seen.width() + kSlack < combo->width())
        out << QStringLiteral("%1: open list of a field out of sight (%2 of its %3 px shown)")
                   .arg(where(combo))
                   .arg(seen.height())
                   .arg(combo->height());
}

// An open list draws an edge around its rows: its outermost pixels differ from the surface
// just inside them, on every side.
void checkListHasEdge(QWidget *popup, QStringList &out) {
    const QImage look = popup->grab().toImage();
    if (look.width() < 8 || look.height() < 8)
        return;
    const int midX = look.width() / 2;
    const int midY = look.height() / 2;
    const std::pair<QPoint, QPoint> sides[] = {{{midX, 0}, {midX, 2}},
                                               {{midX, look.height() - 1}, {midX, look.height() - 3}},
                                               {{0, midY}, {3, midY}},
                                               {{look.width() - 1, midY}, {look.width() - 4, midY}}};
    for (const auto &[edge, inside] : sides)
        if (look.pixel(edge) == look.pixel(inside)) {
            out << QStringLiteral("%1: open list without an edge").arg(where(popup->parentWidget() ? popup->parentWidget() : popup));
            return;
        }
}

// A window fits the available area of its screen, title bar and frame included.
void checkWindowOnScreen(QWidget *window, QStringList &out) {
    const QScreen *screen = window->screen();
    if (!screen || window->windowType() == Qt::Popup || window->inherits("QComboBoxPrivateContainer"))
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!room.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(frame))
        out << QStringLiteral("%1: window (%2,%3 %4x%5) larger than or off its screen's %6x%7")
                   .arg(where(window))
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(room.width())
                   .arg(room.height());
}

void checkEnglish(QWidget *w, QStringList &out) {
    QStringList texts;
    if (auto *label = qobject_cast<QLabel *>(w))
        texts << label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        texts << button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        texts << edit->placeholderText();
    else if (auto *menu = qobject_cast<QMenu *>(w))
        for (const QAction *action : menu->actions())
            texts << action->text();
    else if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model())
        for (int i = 0; i < header->count(); ++i)
            texts << header->model()->headerData(i, header->orientation()).toString();
    for (const QString &text : texts) {
        if (LookCheck::isQtEnglish(text))
            out << QStringLiteral("%1: Qt's own text in English: \"%2\"").arg(where(w), text);
        else if (ruleOn("programEnglish") && LookCheckTexts::isProgramEnglish(text))
            out << QStringLiteral("%1: English text: \"%2\"").arg(where(w), shown(text));
    }
}

// Visible vertical scroll bars of a window, in its coordinates.
void collectScrollBars(QWidget *w, QWidget *window, QList<std::pair<QScrollBar *, QRect>> &bars) {
    if (!visibleOnScreen(w))
        return;
    // The part of the bar that is drawn: a list inside a scrolling page is cut by the page's
    // viewport, and what lies beyond it covers nothing.
    if (auto *bar = qobject_cast<QScrollBar *>(w); bar && bar->orientation() == Qt::Vertical && bar->maximum() > 0) {
        const QRect drawn = bar->visibleRegion().boundingRect();
        if (!drawn.isEmpty())
            bars.append({bar, drawn.translated(bar->mapTo(window, QPoint(0, 0)))});
    }
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
            collectScrollBars(cw, window, bars);
}

// A widget laid over a scroll bar (a chip, a counter) hides the bar and is hidden by it in turn.
void checkScrollBarsUncovered(QWidget *w, QWidget *window, const QList<std::pair<QScrollBar *, QRect>> &bars,
                              QStringList &out) {
    if (!visibleOnScreen(w))
        return;
    const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const auto &[bar, barRect] : bars) {
        if (w == bar || w->isAncestorOf(bar) || bar->isAncestorOf(w) || w->parentWidget() == bar->parentWidget())
            continue;
        // What lies over the whole scrolling area (a dialog's dimming) hides the bar with it.
        QWidget *area = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
        // Only the part of the area that is drawn: a list in a scrolling page reaches beyond it.
        if (area && rect.contains(area->visibleRegion().boundingRect().translated(area->mapTo(window, QPoint(0, 0)))))
            continue;
        const QRect overlap = rect.intersected(barRect);
        if (overlap.width() > 2 && overlap.height() > 2 && !w->testAttribute(Qt::WA_TransparentForMouseEvents))
            out << QStringLiteral("%1: covers the scroll bar of %2").arg(where(w), where(bar));
        else if (overlap.width() > 2 && overlap.height() > 2 && qobject_cast<QLabel *>(w))
            out << QStringLiteral("%1: covered by the scroll bar of %2").arg(where(w), where(bar));
    }
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
            checkScrollBarsUncovered(cw, window, bars, out);
}


void collectReadControls(QWidget *w, QList<QWidget *> &out) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || !visibleOnScreen(cw))
            continue;
        if (isReadControl(cw))
            out << cw;
        else
            collectReadControls(cw, out);
    }
}

// A dialog's scrolling form, as it opens (scrolled to its top), ends between controls: one cut
// by the lower edge ("单价计算辅助" in half) reads as a broken form.
void checkCutByScrollEdge(QScrollArea *area, QStringList &out) {
    QWidget *content = area->widget();
    const QScrollBar *bar = area->verticalScrollBar();
    if (!content || !visibleOnScreen(content) || bar->value() != 0 || bar->maximum() <= 0 ||
        !area->window()->inherits("QDialog"))
        return;
    const int edge = area->viewport()->height();
    QList<QWidget *> controls;
    collectReadControls(content, controls);
    for (QWidget *control : std::as_const(controls)) {
        const int top = control->mapTo(area->viewport(), QPoint(0, 0)).y();
        if (top < edge - kSlack && top + control->height() > edge + kSlack)
            out << QStringLiteral("%1: cut by the lower edge of its scrolling form (%2 of its %3 px shown)")
                       .arg(where(control))
                       .arg(edge - top)
                       .arg(control->height());
    }
}

// A text, a field or a list, as the caption check pairs them.
bool isFieldOrText(const QWidget *w) {
    return isReadControl(w) || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

void collectFieldsAndTexts(QWidget *w, QList<QWidget *> &out) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || !visibleOnScreen(cw))
            continue;
        if (isFieldOrText(cw))
            out << cw;
        else
            collectFieldsAndTexts(cw, out);
    }
}

// A scrolling form shows no caption without the top of its field: "修改后数据" over a band of
// nothing reads as "no data", "经办人" alone as a missing field.
void checkCaptionsHaveFields(QScrollArea *area, QStringList &out) {
    // How far below a caption its field starts, and the least of a field that shows it is there.
    constexpr int kReach = 16;
    constexpr int kShown = 4;
    QWidget *content = area->widget();
    if (!content || !visibleOnScreen(content))
        return;
    QWidget *viewport = area->viewport();
    const int edge = viewport->height();
    QList<QWidget *> pieces;
    collectFieldsAndTexts(content, pieces);
    const auto rectOf = [viewport](const QWidget *w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };
    for (QWidget *caption : std::as_const(pieces)) {
        auto *label = qobject_cast<QLabel *>(caption);
        if (!label || label->text().trimmed().isEmpty())
            continue;
        const QRect c = rectOf(caption);
        // Shown once most of it is: a caption cut by a few pixels at the foot still reads, over nothing.
        if (c.top() < 0 || c.top() + c.height() / 2 >= edge)
            continue;
        QWidget *field = nullptr;
        QRect f;
        for (QWidget *other : std::as_const(pieces)) {
            if (other == caption || qobject_cast<QLabel *>(other))
                continue;
            const QRect r = rectOf(other);
            if (r.top() <= c.bottom() || r.top() > c.bottom() + kReach || r.right() < c.left() || r.left() > c.right())
                continue;
            if (!field || r.top() < f.top()) {
                field = other;
                f = r;
            }
        }
        if (field && f.top() + qMin(kShown, f.height()) > edge)
            out << QStringLiteral("%1: caption shown without its field %2 (below the form's edge): \"%3\"")
                       .arg(where(caption), where(field), shown(label->text()));
    }
}


// The icons of a page's title bar stand out from it: at least 3:1, as any graphic a user must
// make out (an orange or grey icon on material's green bar all but vanishes).
void checkAppBarIcons(QWidget *bar, QStringList &out) {
    const QImage look = bar->grab().toImage();
    if (look.isNull())
        return;
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        if (!visibleOnScreen(button) || button->icon().isNull() || !button->text().trimmed().isEmpty())
            continue;
        const auto ink = inkOf(button->icon().pixmap(button->iconSize()).toImage());
        if (!ink)
            continue;
        // The bar beside the button, above its icon.
        const QPoint at = button->mapTo(bar, QPoint(button->width() / 2, 0));
        const QColor ground = look.pixelColor(qBound(0, at.x(), look.width() - 1), qBound(0, qMin(3, look.height() - 1), look.height() - 1));
        const double ratio = contrast(*ink, ground);
        // White on a mid green can reach no more than it has: an icon as light (or as dark) as a
        // colour can be, on a bar that leaves even that under 3:1, is as clear as it can be made.
        const QColor utmost = luminance(*ink) > luminance(ground) ? QColor(Qt::white) : QColor(Qt::black);
        if (ratio < 3.0 && ratio < contrast(utmost, ground) - 0.05)
            out << QStringLiteral("%1: icon %2 on its bar's %3 has a contrast of %4:1")
                       .arg(where(button), ink->name(), ground.name())
                       .arg(ratio, 0, 'f', 1);
    }
}


// Laid over the page on purpose for a moment: a message, a spinner.
bool isPassingOverlay(const QWidget *w) {
    return w->inherits("SnackBar") || w->inherits("MemberNotificationBanner") || w->inherits("BusySpinner");
}


// A widget placed by hand over a laid-out page (a chip, a floating button): out of its parent's
// layout, and smaller than the page (a dimming, a sheet or a drawer covers the page on purpose).
// A parent without a layout places all its children by hand ("handPlaced"): any of them is laid
// over whatever it meets, a label drawn over another one too. A scrolling area lays out its own
// parts (its view, its bars) without one.
bool isLaidOver(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    if (!parent || w->isWindow() || (parent->layout() && layoutHolds(parent->layout(), w)) ||
        (!parent->layout() && (!ruleOn("handPlaced") || qobject_cast<const QAbstractScrollArea *>(parent))) ||
        clipsItsChildren(parent) ||
        w->testAttribute(Qt::WA_TransparentForMouseEvents) || isPassingOverlay(w))
        return false;
    return w->width() * w->height() * 2 < parent->width() * parent->height();
}

void collectLaidOver(QWidget *w, QList<QWidget *> &out) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || !visibleOnScreen(cw))
            continue;
        if (isLaidOver(cw))
            out << cw;
        collectLaidOver(cw, out);
    }
}

// What is laid over a page covers none of its texts, buttons or fields (the chip over a row's
// arrow): only the part of each that is drawn counts, a row scrolled away hides behind nothing.
void checkLaidOverCoversNothing(QWidget *window, QStringList &out) {
    QList<QWidget *> overlays;
    collectLaidOver(window, overlays);
    if (overlays.isEmpty())
        return;
    QList<QWidget *> controls;
    collectReadControls(window, controls);
    for (QWidget *overlay : std::as_const(overlays)) {
        const QRect over = overlay->visibleRegion().boundingRect().translated(overlay->mapTo(window, QPoint(0, 0)));
        for (QWidget *control : std::as_const(controls)) {
            if (overlay == control || overlay->isAncestorOf(control) || control->isAncestorOf(overlay))
                continue;
            const QRect drawn = control->visibleRegion().boundingRect().intersected(drawnRect(control)).translated(
                control->mapTo(window, QPoint(0, 0)));
            const QRect overlap = drawn.intersected(over);
            if (overlap.width() > 2 && overlap.height() > 2)
                out << QStringLiteral("%1: laid over %2").arg(where(overlay), where(control));
        }
    }
}

void checkWidget(QWidget *w, QStringList &out) {
    if (!visibleOnScreen(w))
        return;
    if (auto *label = qobject_cast<QLabel *>(w))
        checkLabel(label, out);
    else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        checkButton(button, out);
        LookCheckTexts::checkCheckText(button, out);
    } else if (auto *combo = qobject_cast<QComboBox *>(w))
        LookCheckTexts::checkComboText(combo, out);
    else if (auto *header = qobject_cast<QHeaderView *>(w))
        LookCheckTexts::checkHeaderTexts(header, out);
    else if (auto *view = qobject_cast<QTextEdit *>(w))
        checkTextView(view, out);
    else if (auto *list = qobject_cast<QListView *>(w))
        checkListScrollsSideways(list, out);
    else if (auto *area = qobject_cast<QScrollArea *>(w)) {
        checkCutByScrollEdge(area, out);
        checkCaptionsHaveFields(area, out);
    }
    if (auto *items = qobject_cast<QAbstractItemView *>(w); items && !qobject_cast<QHeaderView *>(w))
        LookCheckTexts::checkDelegateTexts(items, out);
    if (w->inherits("PageAppBar")) {
        checkAppBarIcons(w, out);
        LookCheckTexts::checkBarIconColours(w, out);
    }
    checkInsideParent(w, out);
    checkEnglish(w, out);
    if (w->isWindow() && w->inherits("QComboBoxPrivateContainer")) {
        checkDropDownList(w, out);
        checkSelectedRowContrast(w, out);
        checkListClearOfAnswers(w, out);
        checkListClearOfTitle(w, out);
        checkListFieldInSight(w, out);
        checkListHasEdge(w, out);
    }
    if (w->isWindow() && (w->inherits("QComboBoxPrivateContainer") || qobject_cast<QMenu *>(w)))
        checkPopupInsideItsWindow(w, out);
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
            checkWidget(cw, out);
}

// Controls that take the keyboard's focus by Tab: buttons, lists and scrolling areas, whose look
// is all they have to show it (a text field shows its caret).
void collectFocusable(QWidget *w, QList<QWidget *> &out) {
    if (!visibleOnScreen(w) || !w->isEnabled())
        return;
    // A scrolling area of a page counts as well (a text view shows its caret instead).
    const bool area = qobject_cast<QAbstractScrollArea *>(w) && !qobject_cast<QTextEdit *>(w) &&
                      !w->inherits("QPlainTextEdit");
    // Any other control reached by Tab ("focusMark"): a tappable row, a picker, a switch drawn by
    // hand. A text field shows its caret, a drop-down and a slider the style's own mark.
    const bool other = ruleOn("focusMark") && !area && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) &&
                       !qobject_cast<QAbstractSpinBox *>(w) && !w->inherits("QAbstractSlider") && !w->inherits("QTabBar") &&
                       !w->inherits("QPlainTextEdit") && !qobject_cast<QTextEdit *>(w) && !w->inherits("QCalendarView") &&
                       !w->inherits("QCalendarWidget");
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && (qobject_cast<QAbstractButton *>(w) || area || other))
        out << w;
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
            collectFocusable(cw, out);
}

// The focus shows as a ring or a border (every control's own mark): a line that stands out from
// what it replaces, here at least half a one-pixel ring of pixels changed by 2:1 or more. A
// faint tint over the control changes its pixels by far less.
bool showsFocusClearly(const QImage &with, const QImage &without) {
    if (with.size() != without.size())
        return true;
    const QImage a = with.convertToFormat(QImage::Format_ARGB32), b = without.convertToFormat(QImage::Format_ARGB32);
    int strong = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && contrast(a.pixelColor(x, y), b.pixelColor(x, y)) >= 2.0)
                ++strong;
    return strong >= a.width() + a.height();
}

// A control as it is seen, over what lies behind it: a grab of the control alone would fill its
// background with the palette's, and a white ring on a green title bar would be judged on white.
QImage lookOf(const QPointer<QWidget> &w) {
    QCoreApplication::processEvents();
    if (!w)
        return QImage();
    // One scrolled out of sight, or partly covered, is judged alone.
    QWidget *window = w->window();
    if (w->visibleRegion() != QRegion(w->rect()))
        return w->grab().toImage();
    return window->grab(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).toImage();
}

} // namespace

namespace LookCheck {

void checkFocusShows(QWidget *window, QStringList &out) {
    // Only the active window's controls can take the focus, and not while a pop-up holds it;
    // Qt's own file dialog draws its controls as the platform does.
    if (window != QApplication::activeWindow() || QApplication::activePopupWidget() || window->inherits("QFileDialog"))
        return;
    QList<QWidget *> found;
    collectFocusable(window, found);
    // A control may go while the others are focused (a page reacting to a focus change).
    QList<QPointer<QWidget>> controls;
    for (QWidget *w : std::as_const(found))
        controls << w;
    const QPointer<QWidget> before = QApplication::focusWidget();
    // As Tab does: the styles draw the focus of a control reached by the keyboard only.
    const bool keyboardBefore = window->testAttribute(Qt::WA_KeyboardFocusChange);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    for (const QPointer<QWidget> &control : std::as_const(controls)) {
        if (!control)
            continue;
        if (control->hasFocus())
            control->clearFocus();
        const QImage without = lookOf(control);
        if (!control)
            continue;
        control->setFocus(Qt::TabFocusReason);
        if (!control->hasFocus())
            continue;
        const QImage with = lookOf(control);
        if (!control)
            continue;
        // The page took the focus elsewhere while the events ran (a timer of its own, a dialog
        // that closed): the picture is of the control without it, which says nothing.
        if (!control->hasFocus())
            continue;
        control->clearFocus();
        if (with == without) {
            out << QStringLiteral("%1: takes the keyboard's focus but shows no sign of it").arg(where(control));
        } else if (!qobject_cast<QAbstractItemView *>(control.data()) && !showsFocusClearly(with, without)) {
            // A list shows its focus on its current row, not round the whole list.
            out << QStringLiteral("%1: shows the keyboard's focus only faintly").arg(where(control));
        }
    }
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange, keyboardBefore);
}

bool isQtEnglish(const QString &text) {
    static const QSet<QString> english = {
        // Standard buttons
        "OK", "Cancel", "Save", "Open", "Close", "Apply", "Reset", "Yes", "No", "Help", "Discard", "Abort", "Retry",
        "Ignore", "Yes to All", "No to All", "Save All", "Restore Defaults", "Don't Save", "Close without Saving",
        // Context menus of text fields
        "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All", "Copy Link Location",
        // The file dialog
        "Look in:", "File name:", "Files of type:", "Back", "Forward", "Parent Directory", "Create New Folder",
        "New Folder", "List View", "Detail View", "Name", "Size", "Type", "Date Modified", "Computer", "Recent Places",
        "Show hidden files", "Rename", "Choose", "Directory:", "All Files (*)", "Save As", "Find Directory"};
    QString plain = withoutMnemonic(text);
    const qsizetype tab = plain.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        plain.truncate(tab);
    return english.contains(plain.trimmed());
}

void checkWindow(QWidget *window, QStringList &out) {
    if (!window->parentWidget())
        checkWindowOnScreen(window, out);
    checkWidget(window, out);
    QList<std::pair<QScrollBar *, QRect>> bars;
    collectScrollBars(window, window, bars);
    if (!bars.isEmpty())
        checkScrollBarsUncovered(window, window, bars, out);
    checkLaidOverCoversNothing(window, out);
    LookCheckTexts::checkTextContrast(window, out);
    checkFocusShows(window, out);
}

QStringList faults(QWidget *window) {
    QStringList out;
    if (window)
        checkWindow(window, out);
    return out;
}

QStringList faultsOfAllWindows() {
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (visibleOnScreen(w))
            checkWindow(w, out);
    out.removeDuplicates();
    return out;
}

} // namespace LookCheck
