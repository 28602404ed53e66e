/*
 * Lists report entries as painted tiles. The model keeps the entries and the text lines worked out
 * from them, and hands both out through roles; the delegate reads those roles to measure and draw
 * a tile. Measuring and painting repeat the same fonts, padding and gaps, so a change to one must
 * be made in the other or text will be cut or spaced wrongly.
 */
#include "screens/data_compare/report_entry_list.h"

#include "styling/delegate_font.h"

#include <QPainter>

namespace {
// Empty space between neighbouring tiles; half of it is left above and half below each one.
constexpr int kGap = 6;
constexpr int kPadding = 10;
constexpr int kTitlePixels = 14;
constexpr int kLinePixels = 12;
} // namespace

ReportEntryModel::ReportEntryModel(QList<ReportEntry> entries, QObject *parent)
    : QAbstractListModel(parent), _entries(std::move(entries)) {
    // The lines are prepared once here, as data() is called again on every repaint. _lines and
    // _entries share row numbers, so they must keep the same length and order.
    _lines.reserve(_entries.size());
    for (const ReportEntry &e : _entries)
        _lines.append(ComparisonReportText::tileLines(e));
}

// A valid parent is a row of this flat list, and rows have no children.
int ReportEntryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant ReportEntryModel::data(const QModelIndex &index, int role) const {
    // Turns away indexes that are invalid, out of range, from another model or below a parent, so
    // the at() calls get a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReportEntry &e = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ComparisonReportText::entryPrefix(e.type) + QLatin1Char(' ') + ComparisonReportText::entryTypeText(e.type) +
               QStringLiteral("  ") + e.key;
    case linesRole:
        return _lines.at(index.row());
    case typeRole:
        return e.type;
    case Qt::BackgroundRole:
        return tileColour(e.type);
    default:
        return {};
    }
}

QColor ReportEntryModel::tileColour(const QString &type) {
    if (type == QLatin1String("added"))
        return QColor(0xFF, 0xFD, 0xE7);
    if (type == QLatin1String("removed"))
        return QColor(0xFF, 0xEB, 0xEE);
    if (type == QLatin1String("modified"))
        return QColor(0xE3, 0xF2, 0xFD);
    return QColor(0xF5, 0xF5, 0xF5);
}

QSize ReportEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QFontMetrics title(sizedFont(option.font, kTitlePixels, QFont::Bold));
    const QFontMetrics line(sizedFont(option.font, kLinePixels));
    const int lines = int(index.data(ReportEntryModel::linesRole).toStringList().size());
    // With a title 18 high and two lines of 15, this is 6 + 20 + 18 + 4 + 30 = 78. The width of
    // 200 is nominal, because paint() works from the rectangle it is given.
    return QSize(200, kGap + 2 * kPadding + title.height() + 4 + lines * line.lineSpacing());
}

void ReportEntryDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect tile = option.rect.adjusted(0, kGap / 2, -1, -kGap / 2);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor border(0x42, 0x42, 0x42);
    if (option.state & QStyle::State_MouseOver)
        border = option.palette.color(QPalette::Highlight);
    // The keyboard's current tile of the focused list: a thicker ring in the primary colour.
    const bool keyboard = option.state & QStyle::State_HasFocus;
    // Tested after the hover state, so focus decides the colour when both apply.
    if (keyboard)
        border = option.palette.color(QPalette::Highlight).darker(130);
    p->setPen(QPen(border, keyboard ? 2.5 : 1));
    p->setBrush(index.data(Qt::BackgroundRole).value<QColor>());
    // The half-pixel inset puts a one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    p->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRect text = tile.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFont titleFont = sizedFont(option.font, kTitlePixels, QFont::Bold);
    const QFontMetrics titleMetrics(titleFont);
    p->setFont(titleFont);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(QRect(text.left(), text.top(), text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));

    const QFont lineFont = sizedFont(option.font, kLinePixels);
    const QFontMetrics lineMetrics(lineFont);
    p->setFont(lineFont);
    p->setPen(QColor(0x61, 0x61, 0x61));
    // The 4 is the same space between title and lines that sizeHint counts.
    int y = text.top() + titleMetrics.height() + 4;
    for (const QString &line : index.data(ReportEntryModel::linesRole).toStringList()) {
        p->drawText(QRect(text.left(), y, text.width(), lineMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    lineMetrics.elidedText(line, Qt::ElideRight, text.width()));
        y += lineMetrics.lineSpacing();
    }
    p->restore();
}
