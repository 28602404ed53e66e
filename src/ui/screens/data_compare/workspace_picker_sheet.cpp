/*
 * Offers workspaces as painted cards in a sheet at the bottom of the window and remembers the key
 * of the one clicked. The constructor fills the model and shows either the list or a text in its
 * place. The card delegate reads name, storage type and selection through the model's roles, and
 * draws the badge with the StorageBadge functions. A click stores the key before accepting, so a
 * caller can read pickedKey() once the dialog has closed.
 */
#include "screens/data_compare/workspace_picker_sheet.h"

#include "compare/comparison_selection.h"
#include "styling/delegate_font.h"
#include "styling/material_icons.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
// The row height and gap feed both the delegate's size hint and the sheet's height, which keeps
// the two in step.
constexpr int kRowHeight = 72;
constexpr int kRowGap = 8;

// An exact, case-sensitive match: every other string, the empty one included, counts as local.
bool isServer(const QString &storageType) { return storageType == QLatin1String("server"); }
} // namespace

namespace StorageBadge {

QString text(const QString &storageType) { return isServer(storageType) ? QStringLiteral("云端") : QStringLiteral("本地"); }

QColor colour(const QString &storageType) { return isServer(storageType) ? QColor(0xD4, 0xAF, 0x37) : QColor(0x21, 0x96, 0xF3); }

void apply(QLabel *label, const QString &storageType) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text(storageType));
    label->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 4px; padding: 1px 6px; "
                                        "font-size: 11px; font-weight: bold;")
                             .arg(colour(storageType).name()));
}

int paint(QPainter *painter, QPoint topLeft, const QString &storageType, const QFont &font) {
    const QFontMetrics metrics(font);
    const QString label = text(storageType);
    // Adds 6 on each side of the text and 1 above and below. The card delegate repeats these sums
    // to place the badge before painting it, so the paddings must stay equal.
    const QRect box(topLeft, QSize(metrics.horizontalAdvance(label) + 12, metrics.height() + 2));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour(storageType));
    painter->drawRoundedRect(box, 4, 4);
    painter->setPen(Qt::white);
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, label);
    painter->restore();
    return box.width();
}

} // namespace StorageBadge

void WorkspacePickerModel::setWorkspaces(QList<Workspace> workspaces, std::optional<QString> selectedKey) {
    // Entries and selected key change inside one reset, so an attached view never sees new rows
    // with the old selection.
    beginResetModel();
    _workspaces = std::move(workspaces);
    _selectedKey = std::move(selectedKey);
    endResetModel();
}

int WorkspacePickerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_workspaces.size()); }

QVariant WorkspacePickerModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Workspace &w = _workspaces.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return w.name;
    case storageTypeRole:
        return w.storage_type;
    case keyRole:
        return ComparisonSelection::workspaceKey(w);
    case selectedRole:
        // Without a selected key this is false for each row. A key that matches no workspace is no
        // error either: no card is outlined.
        return _selectedKey && *_selectedKey == ComparisonSelection::workspaceKey(w);
    default:
        return {};
    }
}

namespace {
// One workspace card: icon, name (bold, at most two lines, elided) and the storage badge; the
// selected one outlined and in the primary colour.
class PickerCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, kRowHeight + kRowGap); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = index.data(WorkspacePickerModel::selectedRole).toBool();
        const QColor primary = option.palette.color(QPalette::Highlight);
        // Takes 16 off each side and 4 off top and bottom, so a row of 80 holds a card of 72 with
        // 8 between cards.
        const QRect card = option.rect.adjusted(16, kRowGap / 2, -16, -kRowGap / 2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(selected ? QPen(primary, 2) : QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        p->setBrush((option.state & QStyle::State_MouseOver) ? QColor(0xF5, 0xF5, 0xF5) : QColor(Qt::white));
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

        const QColor iconColour = selected ? primary : QColor(0x75, 0x75, 0x75);
        const QRect iconRect(card.left() + 14, card.center().y() - 12, 24, 24);
        MaterialIcons::icon("work_outline", iconColour, 24).paint(p, iconRect);

        const QFont badgeFont = sizedFont(option.font, 11, QFont::Bold);
        const QString storageType = index.data(WorkspacePickerModel::storageTypeRole).toString();
        // The badge is measured before the name is drawn, because the name may use just the width
        // the badge leaves.
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(StorageBadge::text(storageType)) + 12;
        const QFont nameFont = sizedFont(option.font, 15, QFont::Bold);
        // For a card from x 0 to 399 and a badge 36 wide, the icon ends at 37, the name starts at
        // 49 and gets 399 - 14 - 36 - 12 - 37 - 12 = 288. It ends at 336, 12 pixels short of the
        // badge at 349.
        const QRect nameRect(iconRect.right() + 12, card.top() + 6, card.right() - 14 - badgeWidth - 12 - iconRect.right() - 12,
                             card.height() - 12);
        p->setFont(nameFont);
        p->setPen(selected ? primary : QColor(0x21, 0x21, 0x21));
        _drawTwoLines(p, nameRect, index.data(Qt::DisplayRole).toString(), nameFont);

        const int badgeHeight = QFontMetrics(badgeFont).height() + 2;
        StorageBadge::paint(p, QPoint(card.right() - 14 - badgeWidth, card.center().y() - badgeHeight / 2), storageType, badgeFont);
        p->restore();
    }

private:
    // The name on at most two lines within `rect`, centred vertically, the second elided.
    static void _drawTwoLines(QPainter *p, const QRect &rect, const QString &text, const QFont &font) {
        const QFontMetrics metrics(font);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QStringList lines;
        for (int n = 0; n < 2; ++n) {
            QTextLine line = layout.createLine();
            // The text ran out, so a short name stays on one line.
            if (!line.isValid())
                break;
            // The width must be set before textLength() is read, since it decides where the line
            // breaks.
            line.setLineWidth(rect.width());
            // The second line takes the whole rest of the name, not just the part that fits. That
            // overflow is what makes elidedText add the ellipsis when a third line would be
            // needed.
            if (n == 1)
                lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
            else
                lines << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        const int height = int(lines.size()) * metrics.lineSpacing();
        // In a rectangle 60 high, two lines of 20 start 10 below its top, and a single line starts
        // 20 below.
        int y = rect.top() + (rect.height() - height) / 2;
        for (const QString &line : lines) {
            p->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
    }
};
} // namespace

WorkspacePickerSheet::WorkspacePickerSheet(QWidget *context, const QList<Workspace> &workspaces,
                                           std::optional<QString> selectedKey, bool loading)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("workspacePickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("选择 WS"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    column->addWidget(title);

    _model = new WorkspacePickerModel(this);
    _model->setWorkspaces(workspaces, std::move(selectedKey));
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("workspaceList"));
    _list->setModel(_model);
    // A view doesn't take ownership of its delegate, so the list is made its parent.
    _list->setItemDelegate(new PickerCardDelegate(_list));
    // Lets the view measure one row for all of them, which holds because the delegate's size hint
    // is constant.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    // Hover is reported without a pressed button, which the delegate needs for its hover
    // background.
    _list->setMouseTracking(true);
    // The outlined card comes from selectedRole, so the view's own selection is switched off and
    // can't compete with it.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Stored before accept(). Closing the sheet in another way leaves _picked without a value,
        // which tells a dismissal from a choice.
        _picked = index.data(WorkspacePickerModel::keyRole).toString();
        accept();
    });
    column->addWidget(_list, 1);

    // `loading` only chooses between the two texts. If workspaces were passed in, the list is
    // shown even while loading is true.
    _empty = new QLabel(loading ? QStringLiteral("加载中...") : QStringLiteral("暂无可用 WS"), this);
    _empty->setObjectName(QStringLiteral("emptyText"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: #757575; padding: 24px;"));
    column->addWidget(_empty);

    const bool empty = workspaces.isEmpty();
    _list->setVisible(!empty);
    _empty->setVisible(empty);
}

// The sheet may span the full window width but just 70 percent of its height: 560 of 800.
QSize WorkspacePickerSheet::maximumSizeFor(const QSize &windowSize) const {
    return QSize(windowSize.width(), int(windowSize.height() * 0.7));
}

int WorkspacePickerSheet::contentHeightFor(int width) const {
    // As tall as the cards need, within the sheet's limit.
    const int rows = _model->rowCount();
    // Top and bottom margins of 16, one spacing of 8 and 28 for the title, 68 in total.
    const int chrome = 16 + 16 + 8 + 28;
    if (rows == 0)
        return chrome + _empty->sizeHint().height();
    Q_UNUSED(width);
    // Three rows need 68 + 240 + 8 = 316. Counting stops at 100 rows, or 8076 pixels, which keeps
    // the result small for very long lists. Cards have a fixed height, so the width plays no part.
    return chrome + int(qMin<qint64>(rows, 100) * (kRowHeight + kRowGap)) + 8;
}

QPoint WorkspacePickerSheet::topLeftOver(const QRect &window, const QSize &size) const {
    // QRect::bottom() is the last row inside the window, hence the + 1 that makes the edges meet.
    // A sheet of 1000 by 560 in a 1000 by 800 window at the origin lands at 0, 240.
    return QPoint(window.x() + (window.width() - size.width()) / 2, window.bottom() + 1 - size.height());
}
