/*
 * Builds a small dialog that turns an expected total into a unit price and hands the price back as
 * text. Each change of the input runs _update(), which asks GoodsEntryRules for the price and
 * shows or hides the result box and the fill button together. Pressing the fill button computes
 * the price once more, stores it in _filled and accepts the dialog. ask() wraps all this in a
 * coroutine that reads _filled from the closed dialog.
 */
#include "screens/goods_records/unit_price_calculator_dialog.h"

#include "books/goods_entry_rules.h"
#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/tab_chain.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A coloured box with an icon and a text; `role` names its look.
QFrame *messageBox(QWidget *parent, const char *role, const QIcon &icon, QLabel *text) {
    // The caller creates the label without a parent and keeps its pointer; the box takes ownership
    // through setParent() below. A null icon leaves the icon column out.
    auto *box = new QFrame(parent);
    ComponentStyles::setRole(box, role);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(box);
        iconLabel->setPixmap(icon.pixmap(18, 18));
        row->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    text->setParent(box);
    // The text can contain the product's unit, so it is shown literally: a unit with angle
    // brackets must not be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}
} // namespace

UnitPriceCalculatorDialog::UnitPriceCalculatorDialog(QWidget *context, const QString &quantityText,
                                                     const QString &unit, Texts texts)
    : OverlayDialog(context, true), _quantityText(quantityText), _unit(unit), _texts(std::move(texts)),
      _input(new QLineEdit(this)) {
    setObjectName(QStringLiteral("unitPriceCalculator"));
    setWindowTitle(QStringLiteral("单价计算辅助"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    addTitleRow(layout, MaterialIcons::icon("calculate", MaterialColors::orange.primary(), 26), QStringLiteral("单价计算辅助"));

    auto *explanation = new QLabel(_texts.explanation, this);
    explanation->setObjectName(QStringLiteral("calculatorExplanation"));
    explanation->setWordWrap(true);
    ComponentStyles::setRole(explanation, "overlayText");
    layout->addWidget(explanation);

    // Checked once only, because the quantity is a copy taken at opening and cannot change while
    // this dialog is up.
    if (!GoodsEntryRules::isUsableQuantity(quantityText)) {
        auto *text = new QLabel(QStringLiteral("请先在主表单中输入有效的数量"));
        text->setObjectName(QStringLiteral("calculatorWarningText"));
        ComponentStyles::setRole(text, "alertBoxText");
        QFrame *warning = messageBox(this, "alertBox", MaterialIcons::icon("warning", MaterialColors::red.shade(700), 18), text);
        warning->setObjectName(QStringLiteral("calculatorWarning"));
        layout->addWidget(warning);
    }

    _input->setObjectName(QStringLiteral("calculatorTotalInput"));
    _input->setPlaceholderText(QStringLiteral("预计总价"));
    _input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _input->setMinimumHeight(40);
    _input->addAction(MaterialIcons::icon("currency_yen", MaterialColors::orange.primary(), 20), QLineEdit::LeadingPosition);
    ComponentStyles::setRole(_input, "outlinedField");
    auto *caption = new QLabel(QStringLiteral("预计总价"), this);
    ComponentStyles::setRole(caption, "fieldCaption");
    layout->addWidget(caption);
    layout->addWidget(_input);

    _resultText = new QLabel();
    _resultText->setObjectName(QStringLiteral("calculatorResultText"));
    ComponentStyles::setRole(_resultText, "warningBoxStrongText");
    _result = messageBox(this, "warningBox", QIcon(), _resultText);
    _result->setObjectName(QStringLiteral("calculatorResult"));
    layout->addWidget(_result);
    // The dialog is sized once, when it opens: the result keeps its room while it is hidden.
    QSizePolicy keep = _result->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    // sizePolicy() returns a copy, so the changed policy has to be set back.
    _result->setSizePolicy(keep);

    auto *actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    ComponentStyles::setRole(close, "outlinedAccentButton");
    _fill = new QPushButton(_texts.fillButton, this);
    _fill->setObjectName(QStringLiteral("fillPriceButton"));
    ComponentStyles::setRole(_fill, "orangeButton");
    for (QPushButton *button : {close, _fill}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one
        // would take the default role. With this off, the role stays with the fill button even
        // when the close button has the focus.
        button->setAutoDefault(false);
        button->setFixedHeight(36);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    // Enter in the input fills the price in while there is one.
    _fill->setDefault(true);
    layout->addLayout(actions);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The price is computed from the input as it stands at the click. Without a price the dialog
    // stays open and _filled stays empty, so closing it by reject() hands back nothing.
    connect(_fill, &QPushButton::clicked, this, [this] {
        _filled = GoodsEntryRules::calculatorUnitPrice(_quantityText, _input->text());
        if (_filled)
            accept();
    });
    connect(_input, &QLineEdit::textChanged, this, &UnitPriceCalculatorDialog::_update);
    setTabChain({_input, close, _fill});
    setInitialFocus(_input);
    // Must come after the result box, its label and the fill button are created, since _update()
    // uses all three. This first run brings them in line with the empty input.
    _update();
}

// One price decides everything, so the box and the button cannot disagree. For the price text
// 2.50, the unit 袋 and the default prefix, the label reads "计算单价: 2.50 元/袋".
void UnitPriceCalculatorDialog::_update() {
    const std::optional<QString> price = GoodsEntryRules::calculatorUnitPrice(_quantityText, _input->text());
    _resultText->setText(price ? _texts.resultPrefix + *price + QStringLiteral(" 元/") + _unit : QString());
    _result->setVisible(price.has_value());
    _fill->setVisible(price.has_value());
}

// The texts are taken by value so that the coroutine owns them while it waits, even if the
// caller's strings are gone by then.
QCoro::Task<std::optional<QString>> UnitPriceCalculatorDialog::ask(QWidget *context, QString quantityText, QString unit,
                                                                   Texts texts) {
    co_return co_await showAndTake(new UnitPriceCalculatorDialog(context, quantityText, unit, std::move(texts)),
                                   [](UnitPriceCalculatorDialog &dialog) { return dialog.filledPrice(); });
}
