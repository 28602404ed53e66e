/*
 * Paints the cells and rows of the statement tables straight from model roles, without a widget
 * per cell. Both sizeHint and paint branch on the row's kind: day rows and headings have painters
 * of their own, and other rows are drawn as a chip or as plain text. A day row's height depends on
 * how its chips fit the visible width, so in a tree view an event filter lays the items out again
 * when that width changes. The measuring in dayRowHeight and the drawing in _paintDay must use the
 * same paddings, font and chip width, or chips would spill out of their row.
 */
#include "views/statements/statement_delegate.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/statements/statement_columns.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

using namespace StatementView;

namespace {

constexpr int kDayPad = 10;
constexpr int kDayTitle = 24;

// Used for both measuring and painting the chips. dayRowHeight gets no style option, so the view's
// font is not at hand there.
QFont chipBaseFont() { return QApplication::font(); }

// A model that doesn't answer KindRole yields 0, which is RowKind::record.
RowKind kindOf(const QModelIndex &index) { return RowKind(index.data(KindRole).toInt()); }

} // namespace

StatementDelegate::StatementDelegate(QAbstractItemView *view, int rowHeight)
    : QStyledItemDelegate(view), _view(view), _rowHeight(rowHeight) {
    // Only a tree view gets the filter. It goes on the viewport because that is the widget whose
    // width the day rows follow.
    if (qobject_cast<QTreeView *>(view))
        view->viewport()->installEventFilter(this);
}

bool StatementDelegate::eventFilter(QObject *watched, QEvent *event) {
    // Comparing with the last width skips resizes that change only the height, and ends the cycle
    // once a new layout leaves the width as it was.
    if (event->type() == QEvent::Resize && watched == _view->viewport() && _view->viewport()->width() != _laidOutWidth) {
        _laidOutWidth = _view->viewport()->width();
        // Later, once the resize has been handled: a scroll bar it brings may change the width again.
        QTimer::singleShot(0, _view, [view = QPointer<QAbstractItemView>(_view)] {
            if (view)
                view->doItemsLayout();
        });
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Adds up the top padding, title line, a gap of 4, the chips and the bottom padding, so 48 plus
// the chips' height. At a width of 400 the chips get 400 - 20 - 40 = 340; at 120 they would get
// 60, so the minimum of 80 applies.
int StatementDelegate::dayRowHeight(const QModelIndex &index, int width) {
    const auto chips = index.data(DayChipsRole).value<QList<SummaryChip::Chip>>();
    return kDayPad + kDayTitle + 4 + SummaryChip::height(chipBaseFont(), chips, std::max(80, width - 2 * kDayPad - 40)) +
           kDayPad;
}

QSize StatementDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    switch (kindOf(index)) {
    case RowKind::day:
        // The height goes by the viewport's width rather than the option's rect, to agree with
        // _paintDay.
        return {option.rect.width(), dayRowHeight(index, _view->viewport()->width())};
    case RowKind::heading:
        return {100, 30};
    case RowKind::titles:
        return {100, 26};
    default:
        return {100, _rowHeight};
    }
}

// Title rows have no branch here and are painted like ordinary cells. The kind is checked before
// the chip colour, so a day or heading row is drawn whole whatever its other roles say.
void StatementDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    switch (kindOf(index)) {
    case RowKind::day:
        _paintDay(painter, option, index);
        return;
    case RowKind::heading:
        _paintHeading(painter, option, index);
        return;
    default:
        break;
    }
    if (index.data(ChipColourRole).isValid()) {
        _paintChipCell(painter, option, index);
        return;
    }
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_HasFocus;
    // Uses the untouched option, whose hover flag decides the fill. Selection is not looked at, so
    // a selected cell looks like any other.
    _paintBackground(painter, option, index);
    // Brings the model's font and display text into the copy; the text below is drawn by hand from
    // these.
    initStyleOption(&plain, index);
    plain.backgroundBrush = Qt::NoBrush;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    painter->save();
    painter->setFont(plain.font);
    painter->setPen(plain.palette.color(QPalette::Text));
    if (const QVariant fg = index.data(Qt::ForegroundRole); fg.isValid())
        painter->setPen(fg.value<QColor>());
    // The elision must use this inset width, not the cell's: a rect 110 wide leaves 96 for the
    // text.
    const QRect textRect = option.rect.adjusted(8, 0, -6, 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(plain.font).elidedText(plain.text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void StatementDelegate::_paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const {
    QColor fill = Qt::white;
    // A fill from the model wins over the hover grey, so such a row does not change under the
    // pointer.
    if (const QVariant bg = index.data(Qt::BackgroundRole); bg.isValid())
        fill = bg.value<QColor>();
    else if (option.state & QStyle::State_MouseOver)
        fill = MaterialColors::grey.shade(100);
    painter->fillRect(option.rect, fill);
}

void StatementDelegate::_paintChipCell(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const {
    _paintBackground(painter, option, index);
    const QColor colour = index.data(ChipColourRole).value<QColor>();
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFont font = sizedFont(option.font, kindOf(index) == RowKind::subtotal ? 11 : 12, QFont::Bold);
    const QFontMetrics metrics(font);
    // Leaves 7 pixels on each side of the text and 2 above and below, so text 24 wide gives a chip
    // 38 wide. The chip grows with its text, which is not shortened here.
    const QSize size(metrics.horizontalAdvance(text) + 14, metrics.height() + 4);
    const QRect chip(QPoint(option.rect.left() + 8, option.rect.center().y() - size.height() / 2), size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The transparency is set on copies, so that the text can still be drawn in the full colour.
    QColor fill = colour;
    fill.setAlphaF(0.1);
    QColor border = colour;
    border.setAlphaF(0.5);
    painter->setBrush(fill);
    painter->setPen(QPen(border, 1));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(chip, Qt::AlignCenter, text);
    painter->restore();
}

// Takes only the vertical position and the background from the row's rect; the contents are placed
// across the viewport's width.
void StatementDelegate::_paintDay(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect rect = option.rect;
    // The arrow and the chips keep to the visible width, as the row's height does.
    // Painted in the viewport's coordinates from its left edge, so a sideways scroll leaves them.
    const int visibleWidth = _view->viewport()->width();
    const int left = 0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, option.state & QStyle::State_MouseOver ? MaterialColors::grey.shade(100) : QColor(Qt::white));
    painter->setPen(MaterialColors::grey.shade(300));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const int top = rect.top() + kDayPad;
    // Runs along the title line as each piece is placed: the icon at 10, the label at 34, then the
    // count at 34 + label width + 10, which is 124 for a label 80 wide.
    int x = left + kDayPad;
    MaterialIcons::icon("calendar_today", MaterialColors::blue.shade(700), 18).paint(painter, QRect(x, top + 3, 18, 18));
    x += 24;
    const QFont labelFont = sizedFont(option.font, 14, QFont::Bold);
    painter->setFont(labelFont);
    painter->setPen(MaterialColors::blue.shade(800));
    const QString label = index.data(Qt::DisplayRole).toString();
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
    painter->drawText(QRect(x, top, labelWidth + 2, kDayTitle), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += labelWidth + 10;

    const QString count = QString::number(index.data(DayCountRole).toInt()) + QStringLiteral("条");
    const QFont countFont = sizedFont(option.font, 11);
    const QFontMetrics countMetrics(countFont);
    const QRect countRect(x, top + 3, countMetrics.horizontalAdvance(count) + 12, 18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MaterialColors::grey.shade(200));
    // A radius of half the 18-pixel height gives fully round ends.
    painter->drawRoundedRect(countRect, 9, 9);
    painter->setFont(countFont);
    painter->setPen(MaterialColors::grey.shade(700));
    painter->drawText(countRect, Qt::AlignCenter, count);

    const auto *tree = qobject_cast<const QTreeView *>(_view);
    // Whether the day is open is known only to the tree; in any other view the row is drawn as
    // closed.
    const bool open = tree && tree->isExpanded(index);
    const QIcon arrow = open ? MaterialIcons::icon("keyboard_arrow_down", MaterialColors::blue.shade(700), 22)
                             : MaterialIcons::icon("keyboard_arrow_up", MaterialColors::blue.shade(700), 22);
    // Measured from the right edge of the visible width: at 400 the arrow starts at 368.
    arrow.paint(painter, QRect(left + visibleWidth - kDayPad - 22, top + 1, 22, 22));

    const auto chips = index.data(DayChipsRole).value<QList<SummaryChip::Chip>>();
    const QPoint chipsAt(left + kDayPad, top + kDayTitle + 4);
    // The same width as in dayRowHeight, so the chips break into lines just as they were measured.
    // Change both together.
    const QList<QRect> places =
        SummaryChip::layout(chipBaseFont(), chips, chipsAt, std::max(80, visibleWidth - 2 * kDayPad - 40));
    for (int i = 0; i < chips.size(); ++i)
        SummaryChip::paint(painter, places.at(i).topLeft(), chipBaseFont(), chips.at(i));
    painter->restore();
}

// Fills the whole row white, with no hover shade. The text starts at 34, which is 6 past the
// icon's right edge (12 + 16).
void StatementDelegate::_paintHeading(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    // Without a SectionRole this reads 0, the unified section, which gets the cart icon and the
    // business green.
    const Section section = Section(index.data(SectionRole).toInt());
    const QColor colour = sectionColour(section);
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    const QRect icon(option.rect.left() + 12, option.rect.center().y() - 8, 16, 16);
    (section == Section::payment ? MaterialIcons::icon("account_balance_wallet", colour, 16) : MaterialIcons::icon("shopping_cart", colour, 16))
        .paint(painter, icon);
    painter->setFont(sizedFont(option.font, 13, QFont::Bold));
    painter->setPen(colour);
    painter->drawText(option.rect.adjusted(34, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
