/*
 * Builds the small styled widgets of the detail dialogs and maps operations and cascade kinds to
 * their words, icons and colours. The functions keep no state: they create widgets under the
 * parent passed in, which owns them through Qt, and leave placing the result in a layout to the
 * caller. Colours reach the style sheets through cssColour, and text goes through textLabel, so a
 * change in either shows in rows and cascade sections alike. cascadeFrame joins the pieces: it
 * picks the kind's look, builds the title row and hands back an empty box to fill.
 */
#include "views/details/detail_parts.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/text/layout_text.h"
#include "widgets/edge_scroll_area.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollArea>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace DetailParts {

namespace {
// The most of one value a detail shows; a note or name is far shorter.
constexpr qsizetype maxLabelChars = 20000;
} // namespace

// Replaces the alpha instead of scaling it: a colour already at 0.5 tinted with 0.1 comes out at
// 0.1, not 0.05.
QColor tint(const QColor &colour, double opacity) {
    QColor out = colour;
    out.setAlphaF(float(opacity));
    return out;
}

QColor nearBlack() { return QColor(0, 0, 0, 222); }

// The alpha is written as a fraction, not as 0 to 255: nearBlack() with its alpha of 222 becomes
// about 0.87.
QString cssColour(const QColor &colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

QLabel *textLabel(QWidget *parent, const QString &text, const QColor &colour, int size, int weight,
                  const char *objectName) {
    auto *label = new QLabel(parent);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    // Set before the text, so that a value such as "<b>A</b>" shows with its brackets and is not
    // taken for rich text.
    label->setTextFormat(Qt::PlainText);
    // Values other people typed: a long run without a space must not stall the layout.
    label->setText(LayoutText::bounded(text, maxLabelChars));
    QString style = QStringLiteral("color: %1; font-size: %2px; background: transparent; border: none;").arg(cssColour(colour)).arg(size);
    // Zero and negative weights add no rule, which leaves the weight to the font the label already
    // has.
    if (weight > 0)
        style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    return label;
}

QLabel *iconLabel(QWidget *parent, const QIcon &icon, int size) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(icon.pixmap(size, size));
    // QIcon may give a pixmap smaller than the size asked for; the fixed size keeps the icon's
    // slot the same, so text beside it stays in line.
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QFrame *box(QWidget *parent, const char *objectName, const QColor &fill, const QColor &border, int radius) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(objectName));
    // An invalid colour is the caller's way to ask for no border. It must be caught here, because
    // cssColour would write it as black.
    const QString edge = border.isValid() ? QStringLiteral("1px solid %1").arg(cssColour(border)) : QStringLiteral("none");
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would also draw the fill and border on labels inside the box. The name therefore has to work
    // as a style sheet id, and renaming the frame later would drop its look.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: %3; border-radius: %4px; }")
                             .arg(frame->objectName(), cssColour(fill), edge)
                             .arg(radius));
    return frame;
}

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame#divider { background-color: %1; border: none; }")
                            .arg(cssColour(MaterialColors::grey.shade(200))));
    return line;
}

QWidget *infoRow(QWidget *parent, const char *name, const QString &label, const QString &value, int labelWidth,
                 int valueWeight) {
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(0);
    auto *labelText = textLabel(row, label, MaterialColors::grey.shade(600), 13, -1, "infoLabel");
    labelText->setFixedWidth(labelWidth);
    // Top alignment keeps the label level with the first line of a value that wraps over several
    // lines.
    line->addWidget(labelText, 0, Qt::AlignTop);
    auto *valueText = textLabel(row, value, nearBlack(), 13, valueWeight, "infoValue");
    valueText->setWordWrap(true);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(valueText, 1);
    return row;
}

QScrollArea *scrollArea(QWidget *parent, const char *objectName) {
    auto *scroll = new EdgeScrollArea(parent);
    scroll->setObjectName(QString::fromLatin1(objectName));
    // The content widget follows the viewport's width. With the horizontal bar off, anything that
    // cannot shrink to that width is cut, so long texts inside have to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComponentStyles::setRole(scroll, "transparentScroll");
    return scroll;
}

QPushButton *closeTextButton(QDialog *dialog, QWidget *parent) {
    auto *close = new QPushButton(QStringLiteral("关闭"), parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedHeight(36);
    ComponentStyles::setRole(close, "accentButton");
    // Closing goes through accept(), so the dialog's finished signal fires and cleanup connected
    // to it runs.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return close;
}

OperationLook operationLook(OperationType type) {
    switch (type) {
    case OperationType::update:
        return {QStringLiteral("修改"), MaterialColors::blue, "edit"};
    case OperationType::delete_:
        return {QStringLiteral("删除"), MaterialColors::red, "delete_outline"};
    case OperationType::cover:
        return {QStringLiteral("覆盖"), MaterialColors::purple, "restore"};
    // Leaves the switch for the return below, which also serves a value outside the listed
    // operations. Without a default label, compilers can warn when a new operation is not handled
    // here.
    case OperationType::create:
        break;
    }
    return {QStringLiteral("创建"), MaterialColors::green, "add_circle_outline"};
}

// Matches `kind` by its exact text; an unknown or empty kind falls through to the orange
// information look. `icons` makes a difference only for the customer, the employee and that
// fallback look, as the others have a single icon.
CascadeLook cascadeLook(const QString &kind, CascadeIcons icons) {
    const bool outlined = icons == CascadeIcons::outlined;
    const auto look = [](const MaterialSwatch &s, MaterialIcons::Glyph icon) {
        return CascadeLook{icon, s, s.shade(50), s.shade(200), s.shade(700)};
    };
    if (kind == QStringLiteral("product_name_sync") || kind == QStringLiteral("product_supplier_sync"))
        return look(MaterialColors::blue, "sync");
    // Written out in full because its grey fill and border use shades 100 and 300, one step darker
    // than the 50 and 200 the helper takes.
    if (kind == QStringLiteral("product_supplier_no_sync"))
        return {"sync_disabled", MaterialColors::grey, MaterialColors::grey.shade(100),
                MaterialColors::grey.shade(300), MaterialColors::grey.shade(700)};
    if (kind == QStringLiteral("product_cascade_delete"))
        return look(MaterialColors::red, "delete_sweep");
    if (kind == QStringLiteral("customer_delete_update_relations"))
        return look(MaterialColors::orange, outlined ? MaterialIcons::Glyph("people_outline") : MaterialIcons::Glyph("people"));
    if (kind == QStringLiteral("supplier_delete_update_relations"))
        return look(MaterialColors::orange, "business");
    if (kind == QStringLiteral("employee_delete_update_relations"))
        return look(MaterialColors::orange, outlined ? MaterialIcons::Glyph("person_outline") : MaterialIcons::Glyph("person"));
    return look(MaterialColors::orange, outlined ? MaterialIcons::Glyph("info_outline") : MaterialIcons::Glyph("info"));
}

// `titleColour` applies to the title text alone; the icon takes the kind's dark shade. The box
// comes back without a layout, so the caller has to give it one before adding lines, and has to
// place the section itself.
CascadeFrame cascadeFrame(QWidget *parent, const QString &kind, const QString &title, const QColor &titleColour,
                          int iconSize, int titleSize, CascadeIcons icons) {
    const CascadeLook look = cascadeLook(kind, icons);
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("cascadeSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(iconLabel(section, MaterialIcons::icon(look.icon, look.dark, iconSize), iconSize));
    titleRow->addWidget(textLabel(section, title, titleColour, titleSize, 700, "cascadeTitle"), 1);
    column->addLayout(titleRow);
    QFrame *frame = box(section, "cascadeBox", look.fill, look.border, 8);
    column->addWidget(frame);
    return {section, frame};
}

} // namespace DetailParts
