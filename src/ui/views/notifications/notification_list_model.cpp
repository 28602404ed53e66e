/*
 * Keeps the notifications as rows of a flat list and paints a row as a card. The delegate takes
 * its texts and flags from the model's roles, and colours and icons from the look functions.
 * `sizeHint` and `paint` work out the same measures separately, so a change to a gap, font size or
 * line count in one has to be made in the other, or cards overlap or leave holes. Detail texts are
 * kept by row number until the whole list is replaced.
 */
#include "views/notifications/notification_list_model.h"

#include "styling/delegate_font.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace NotificationCardLook {

QString operationVerb(const QString &operationType) {
    static const QHash<QString, QString> verbs{{QStringLiteral("CREATE"), QStringLiteral("创建")},
                                               {QStringLiteral("UPDATE"), QStringLiteral("修改")},
                                               {QStringLiteral("DELETE"), QStringLiteral("删除")},
                                               {QStringLiteral("COVER"), QStringLiteral("覆盖")}};
    // The key is also the default, so an operation missing from the table is shown as its own
    // text.
    return verbs.value(operationType, operationType);
}

QColor operationColour(const QString &operationType) {
    if (operationType == QLatin1String("CREATE"))
        return MaterialColors::green.primary();
    if (operationType == QLatin1String("UPDATE"))
        return MaterialColors::blue.primary();
    if (operationType == QLatin1String("DELETE"))
        return MaterialColors::red.primary();
    if (operationType == QLatin1String("COVER"))
        return MaterialColors::purple.primary();
    return MaterialColors::grey.primary();
}

// The icon takes its colour from `operationColour`, so the two functions have to know the same
// operations; one that neither knows gets a grey "info" icon.
QIcon operationIcon(const QString &operationType, int size) {
    const QColor colour = operationColour(operationType);
    if (operationType == QLatin1String("CREATE"))
        return MaterialIcons::icon("add_circle", colour, size);
    if (operationType == QLatin1String("UPDATE"))
        return MaterialIcons::icon("edit", colour, size);
    if (operationType == QLatin1String("DELETE"))
        return MaterialIcons::icon("delete_outline", colour, size);
    if (operationType == QLatin1String("COVER"))
        return MaterialIcons::icon("cloud_upload", colour, size);
    return MaterialIcons::icon("info", colour, size);
}

QColor entityTypeColour(const QString &entityType) {
    // Built on the first call and kept for later ones, since painting a card asks for a colour.
    static const QHash<QString, QRgb> colours{
        {QStringLiteral("product"), MaterialColors::green.rgb(500)},
        {QStringLiteral("customer"), MaterialColors::orange.rgb(500)},
        {QStringLiteral("supplier"), MaterialColors::blue.rgb(500)},
        {QStringLiteral("employee"), MaterialColors::purple.rgb(500)},
        {QStringLiteral("purchase"), MaterialColors::teal.rgb(500)},
        {QStringLiteral("sale"), MaterialColors::indigo.rgb(500)},
        {QStringLiteral("return"), MaterialColors::amber.rgb(700)},
        {QStringLiteral("income"), MaterialColors::cyan.rgb(500)},
        {QStringLiteral("remittance"), MaterialColors::pink.rgb(500)},
        {QStringLiteral("workspace_data"), MaterialColors::deepPurple.rgb(500)},
    };
    return QColor::fromRgb(colours.value(entityType, MaterialColors::grey.rgb(500)));
}

// One of three things is enough to drop the line: no id, a COVER operation, or the entity type
// "workspace_data". An empty result also takes the line's height out of `sizeHint`. A product with
// id 42 that was updated gives "ID: 42".
QString idLine(const NotificationItem &item) {
    if (!item.entityId || item.operationType == QLatin1String("COVER") ||
        item.entityType == QLatin1String("workspace_data"))
        return {};
    return QStringLiteral("ID: ") + QString::number(*item.entityId);
}

} // namespace NotificationCardLook

// The details are cleared inside the reset because they are keyed by row: otherwise row 3 of the
// new list would show the detail of the old row 3 as soon as the view asks again.
void NotificationListModel::setNotifications(QList<NotificationItem> notifications) {
    beginResetModel();
    _items = std::move(notifications);
    _details.clear();
    endResetModel();
}

// A valid parent is a row, and rows have no children; the rows hang under the invalid root index.
int NotificationListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_items.size()); }

// Fills the mutable cache from a const method. An empty detail is stored too, so it is not worked
// out again. `row` must be in range: `data` checks this before it calls.
QString NotificationListModel::detailAt(int row) const {
    auto found = _details.constFind(row);
    if (found != _details.constEnd())
        return *found;
    const QString detail = _items.at(row).detailSummary();
    _details.insert(row, detail);
    return detail;
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const {
    // A valid index has no negative row, but one kept from before a reset can lie past the end of
    // a shorter list.
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const NotificationItem &item = _items.at(index.row());
    switch (role) {
    // The display text is the same sentence as `SentenceRole`, without the record's name.
    case Qt::DisplayRole:
    case SentenceRole:
        return item.operatorUsername + QLatin1Char(' ') + NotificationCardLook::operationVerb(item.operationType) +
               QStringLiteral("了");
    case TagRole:
        return item.entityTypeDisplay();
    case NameRole:
        return item.entityName.value_or(QString());
    case TimeRole:
        return item.formattedTime();
    case DetailRole:
        return detailAt(index.row());
    case IdLineRole:
        return NotificationCardLook::idLine(item);
    case IsNewRole:
        return item.isNew;
    case OperationRole:
        return item.operationType;
    case EntityTypeRole:
        return item.entityType;
    default:
        return {};
    }
}

namespace {
// The card's measures.
constexpr int outerH = 12, outerV = 4; // space around a card
constexpr int pad = 12;                // inside the card
constexpr int leftColumn = 40;
constexpr int iconBox = 32;
constexpr int detailPad = 8;

// Has to agree with the split in `paint`, which keeps empty parts: "a\nb" gives 2 and "a\nb\n"
// gives 3. Empty text is the exception: it counts as 0 and no box is drawn.
int detailLineCount(const QString &detail) { return detail.isEmpty() ? 0 : int(detail.count(QLatin1Char('\n'))) + 1; }
} // namespace

// The height is that of the taller side, main part or left column, plus the space inside and
// around the card. The width is passed through from the view.
QSize NotificationCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QFontMetrics small(sizedFont(option.font, 12));
    const QFontMetrics main(sizedFont(option.font, 14));
    const int lines = detailLineCount(index.data(NotificationListModel::DetailRole).toString());
    // The tag is 4 pixels higher than its text, so the headline leaves room for it when the main
    // font is low. `paint` uses the same formula for `lineHeight`.
    const int headline = qMax(main.height(), small.height() + 6);
    int body = headline;
    // A gap of 8 above the grey box, its padding above and below, then the lines. Three lines with
    // a spacing of 16 add 8 + 16 + 48 = 72.
    if (lines > 0)
        body += 8 + 2 * detailPad + lines * small.lineSpacing();
    // The icon starts 16 below the top and is 32 high, so the column needs 48; an id line adds a
    // gap of 4 and one line of small text.
    const int left = 10 + 6 + iconBox + (index.data(NotificationListModel::IdLineRole).toString().isEmpty() ? 0 : 4 + small.height());
    // A headline of 20 without details or id gives max(20, 48) + 24 + 8 = 80.
    return QSize(option.rect.width(), qMax(body, left) + 2 * pad + 2 * outerV);
}

void NotificationCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    using Model = NotificationListModel;
    // The view uses one painter for its items, so the pen, brush and font set here must not carry
    // over to the next card.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool isNew = index.data(Model::IsNewRole).toBool();
    const QString operation = index.data(Model::OperationRole).toString();
    // The extra half pixel puts the one-pixel border on pixel centres; on whole coordinates
    // antialiasing would smear it over two rows of pixels.
    const QRectF card = QRectF(option.rect).adjusted(outerH + 0.5, outerV + 0.5, -outerH - 0.5, -outerV - 0.5);
    p->setPen(QPen(isNew ? MaterialColors::orange.shade(300) : MaterialColors::grey.shade(300), 1));
    p->setBrush(isNew ? MaterialColors::orange.shade(50) : QColor(Qt::white));
    p->drawRoundedRect(card, 10, 10);

    const QFont smallFont = sizedFont(option.font, 12);
    const QFontMetrics small(smallFont);
    const QRect inner = card.toRect().adjusted(pad, pad, -pad, -pad);

    // Left column: dot, icon in its tinted square, id.
    const int cx = inner.left() + leftColumn / 2;
    p->setPen(Qt::NoPen);
    p->setBrush(isNew ? MaterialColors::orange.primary() : MaterialColors::grey.shade(400));
    p->drawEllipse(QPointF(cx, inner.top() + 5), 4, 4);
    const QRect iconRect(cx - iconBox / 2, inner.top() + 16, iconBox, iconBox);
    QColor tint = NotificationCardLook::operationColour(operation);
    tint.setAlphaF(0.12);
    p->setBrush(tint);
    p->drawRoundedRect(iconRect, 8, 8);
    // The box of 32 less 6 on each side leaves the 20 pixels the icon was asked for, so it is not
    // scaled.
    NotificationCardLook::operationIcon(operation, 20).paint(p, iconRect.adjusted(6, 6, -6, -6));
    const QString idLine = index.data(Model::IdLineRole).toString();
    if (!idLine.isEmpty()) {
        p->setFont(sizedFont(option.font, 10));
        p->setPen(MaterialColors::grey.shade(600));
        // The id may reach 4 pixels past the column on either side, 48 in all; a longer one is
        // elided.
        const QRect idRect(inner.left() - 4, iconRect.bottom() + 4, leftColumn + 8, small.height());
        p->drawText(idRect, Qt::AlignHCenter | Qt::AlignTop, QFontMetrics(p->font()).elidedText(idLine, Qt::ElideRight, idRect.width()));
    }

    // Main part: tag, sentence and name, time at the right.
    const int x0 = inner.left() + leftColumn + 10;
    int x = x0;
    const QString time = index.data(Model::TimeRole).toString();
    const int timeWidth = small.horizontalAdvance(time);
    // The limit for the tag and the sentence: the time is measured first and keeps its full width,
    // with 8 pixels before it.
    const int right = inner.right() - timeWidth - 8;
    const QFont mainFont = sizedFont(option.font, 14, isNew ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics main(mainFont);
    const int lineTop = inner.top();
    const int lineHeight = qMax(main.height(), small.height() + 6);

    const QString tag = index.data(Model::TagRole).toString();
    const QColor tagColour = NotificationCardLook::entityTypeColour(index.data(Model::EntityTypeRole).toString());
    // The text plus 6 on each side, cut to the space left. With 20 pixels left, a text of 30 gets
    // min(42, 20) = 20; when the time has used up the row the width is 0, not negative.
    const int tagWidth = qMin(small.horizontalAdvance(tag) + 12, qMax(0, right - x));
    const QRect tagRect(x, lineTop + (lineHeight - small.height() - 4) / 2, tagWidth, small.height() + 4);
    QColor tagTint = tagColour;
    tagTint.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(tagTint);
    p->drawRoundedRect(tagRect, 4, 4);
    p->setFont(smallFont);
    p->setPen(tagColour);
    p->drawText(tagRect, Qt::AlignCenter, small.elidedText(tag, Qt::ElideRight, qMax(0, tagRect.width() - 8)));
    // `QRect::right()` is the last pixel inside the rectangle, so adding 9 leaves a gap of 8.
    x = tagRect.right() + 9;

    const QString name = index.data(Model::NameRole).toString();
    // Sentence and name are drawn as one string, so when space is short the end of the name is cut
    // first.
    QString line = index.data(Model::SentenceRole).toString();
    if (!name.isEmpty())
        line += QLatin1Char(' ') + name;
    p->setFont(mainFont);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(QRect(x, lineTop, qMax(0, right - x), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                main.elidedText(line, Qt::ElideRight, qMax(0, right - x)));
    p->setFont(smallFont);
    p->setPen(MaterialColors::grey.shade(600));
    p->drawText(QRect(inner.right() - timeWidth, lineTop, timeWidth, lineHeight), Qt::AlignRight | Qt::AlignVCenter, time);

    // Detail lines in a light grey box.
    const QString detail = index.data(Model::DetailRole).toString();
    if (!detail.isEmpty()) {
        const QStringList lines = detail.split(QLatin1Char('\n'));
        // Starts 8 below the headline and counts its lines as `sizeHint` did, so the box ends
        // within the card.
        const QRect box(x0, lineTop + lineHeight + 8, inner.right() - x0, 2 * detailPad + int(lines.size()) * small.lineSpacing());
        p->setPen(Qt::NoPen);
        p->setBrush(MaterialColors::grey.shade(100));
        p->drawRoundedRect(box, 6, 6);
        p->setPen(MaterialColors::grey.shade(800));
        int y = box.top() + detailPad;
        for (const QString &text : lines) {
            // Lines are elided one by one instead of wrapped; a wrapped line would need more
            // height than was reserved.
            p->drawText(QRect(box.left() + detailPad, y, box.width() - 2 * detailPad, small.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, small.elidedText(text, Qt::ElideRight, box.width() - 2 * detailPad));
            y += small.lineSpacing();
        }
    }
    p->restore();
}
