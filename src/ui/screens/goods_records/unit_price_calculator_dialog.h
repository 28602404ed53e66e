#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The unit-price helper of the goods dialogs: the user enters the expected total, and the
// price per unit follows from the quantity already typed in the dialog beneath, signs ignored
// on both sides. "填入单价" hands the price back; "关闭", Escape or a press outside hand back
// nothing. The input starts empty at every opening.
class UnitPriceCalculatorDialog : public OverlayDialog {
    Q_OBJECT
public:
    // The words that differ between a sale ("单价") and a purchase ("进价").
    struct Texts {
        QString explanation = QStringLiteral("输入预计总价，根据已填数量自动计算单价");
        QString resultPrefix = QStringLiteral("计算单价: ");
        QString fillButton = QStringLiteral("填入单价");
    };

    // `unit` is the product's unit text, "单位" when no product is chosen.
    UnitPriceCalculatorDialog(QWidget *context, const QString &quantityText, const QString &unit, Texts texts);

    QLineEdit *totalInput() const { return _input; }
    // The price handed back by "填入单价"; none otherwise.
    std::optional<QString> filledPrice() const { return _filled; }

    // Shows the calculator over the window of `context` and waits for it to close: the price
    // to fill in, or none.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString quantityText, QString unit, Texts texts);

private:
    void _update();

    QString _quantityText;
    QString _unit;
    Texts _texts;
    QLineEdit *_input;
    QFrame *_result;
    QLabel *_resultText;
    QPushButton *_fill;
    std::optional<QString> _filled;
};
