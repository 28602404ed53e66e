/*
 * Builds the small parts that forms share and works out the text and sizes that go with them. Each
 * widget is created under the parent or field passed in, which owns it; placing a box or caption
 * in a layout is left to the caller. The warning box keeps no state beside its widgets: its text
 * lives in a child label found by name, and its hidden flag stands for having no warning. Looks
 * are set through roles and states, so the styling decides how they are drawn.
 */
#include "widgets/fields/form_boxes.h"

#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/pickers/searchable_dropdown_form_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>

QFrame *makeWarningBox(QWidget *parent, const QString &objectName) {
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    ComponentStyles::setRole(box, "warningBox");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *icon = new QLabel(box);
    icon->setPixmap(MaterialIcons::icon("warning", MaterialColors::orange.shade(800), 20).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(box);
    text->setObjectName(QStringLiteral("warningText"));
    // Names are shown as written, never as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    ComponentStyles::setRole(text, "warningBoxText");
    row->addWidget(text, 1);
    box->hide();
    return box;
}

void setWarningBoxText(QFrame *box, const QString &text) {
    // The label is looked up by the name makeWarningBox gave it, so `box` must come from there.
    box->findChild<QLabel *>(QStringLiteral("warningText"))->setText(text);
    box->setVisible(!text.isEmpty());
}

QString warningBoxText(const QFrame *box) {
    // isHidden tells whether the box itself was hidden, not whether it is on screen: a box with a
    // text in a form not yet shown still returns that text.
    return box->isHidden() ? QString() : box->findChild<QLabel *>(QStringLiteral("warningText"))->text();
}

QString reopenedFormNote(const QString &refusal, bool restored) {
    // Without a refusal the note depends on `restored` alone, and is empty when that is false too.
    if (refusal.isEmpty())
        return restored ? QStringLiteral("已按其他人修改后的记录重新打开，您改过的内容已放回并标出，请核对后再保存") : QString();
    // The verdict of the save that was refused, read in the form that replaces it.
    const QString verdict = QStringLiteral("未保存：") + refusal;
    // The verdict comes first and the restored entries follow on a line of their own.
    return restored ? verdict + QStringLiteral("\n您改过的内容已放回并标出，请核对后再保存") : verdict;
}

QFrame *makeInfoBox(QWidget *parent, const QString &objectName, const QString &text) {
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    ComponentStyles::setRole(box, "infoBox");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(box);
    icon->setPixmap(MaterialIcons::icon("info", MaterialColors::blue.primary(), 18).pixmap(18, 18));
    row->addWidget(icon);
    auto *label = new QLabel(text, box);
    label->setObjectName(objectName + QStringLiteral("Text"));
    label->setWordWrap(true);
    ComponentStyles::setRole(label, "infoBoxText");
    row->addWidget(label, 1);
    return box;
}

// The null icon leaves the left end bare, and the invalid colour falls back to the brand's muted
// text colour.
void addTrailingArrow(QWidget *field) { addFieldIcons(field, QIcon(), QColor()); }

void addFieldIcons(QWidget *field, const QIcon &leading, const QColor &arrowColour) {
    // The row becomes the field's own layout, and a widget takes only one: the field must come
    // without a layout and be given its icons once.
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(10, 0, 6, 0);
    if (!leading.isNull()) {
        auto *icon = new QLabel(field);
        icon->setObjectName(QStringLiteral("leadingIcon"));
        icon->setPixmap(leading.pixmap(20, 20));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        ComponentStyles::setState(field, "leadingIcon", true);
    }
    // The stretch holds the arrow at the right end, with or without a leading icon.
    row->addStretch(1);
    auto *arrow = new QLabel(field);
    arrow->setObjectName(QStringLiteral("dropdownArrow"));
    const QColor colour = arrowColour.isValid() ? arrowColour : ComponentStyles::brand().mutedText;
    arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", colour, 24).pixmap(24, 24));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    // The arrow laid over the field is its only one: a combo box's own would show beneath it.
    ComponentStyles::setState(field, "ownArrow", true);
}

void outlinePicker(SearchableDropdownFormField *field) {
    // A picker without a frame of this name is left as it is.
    if (auto *box = field->findChild<QFrame *>(QStringLiteral("dropdownBox")))
        ComponentStyles::setState(box, "outlined", true);
}

QLabel *makeFieldCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(label, "fieldCaption");
    return label;
}

int scrollingFormHeight(const QLayout *outer, const QWidget *title, const QWidget *body, const QWidget *actions,
                        int width) {
    const QMargins margins = outer->contentsMargins();
    // The body is measured at the width left inside the margins: 520 with 24 on either side leaves
    // 472.
    const int inner = width - margins.left() - margins.right();
    const QLayout *column = body->layout();
    // Wrapped text grows taller as the column narrows, so its height is asked for at this width;
    // the plain size hint serves only a column whose height does not depend on width.
    const int bodyHeight =
        column->hasHeightForWidth() ? column->totalHeightForWidth(inner) : column->totalSizeHint().height();
    // Two spacings, for the gaps between title, body and actions. With margins of 20, a title of
    // 30, a body of 400, actions of 40 and a spacing of 12 this gives 538.
    return margins.top() + title->sizeHint().height() + bodyHeight + actions->sizeHint().height() + margins.bottom() +
           2 * outer->spacing() + 4;
}

QSize formDialogMaximumSize(const QSize &windowSize) {
    // A window of 500 by 700 allows 450 by 652; one of 1000 by 260 allows 520 by 240, the least
    // height, since 212 falls below it.
    return QSize(qMin(520, int(windowSize.width() * 0.9)), qMax(240, windowSize.height() - 48));
}
