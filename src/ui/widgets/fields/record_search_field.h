#pragma once

#include <QColor>
#include <QFrame>

class QLineEdit;
class QToolButton;

// The search field of a list screen's bottom bar: at its start the record-ID button, which
// switches between searching by text and looking a record up by its id; the text in the
// middle; at its end, only while the trimmed text is not empty, a clear button that empties it
// and takes the focus away. The key that finishes the input (Enter) takes the focus away too.
//
// In record-ID mode the hint is "输入记录ID...", the button shows a mirrored search icon in the
// accent colour with the tooltip "退出记录ID查找", and the input method is asked for digits.
class RecordSearchField : public QFrame {
    Q_OBJECT
public:
    // What the field says: the hint, and in record-ID mode its hint and the button's tooltips.
    struct Texts {
        QString hint;
        QString idHint = QStringLiteral("输入记录ID...");
        QString idToolTip = QStringLiteral("按记录ID查找");
        QString exitIdToolTip = QStringLiteral("退出记录ID查找");
    };

    RecordSearchField(const QString &hint, const QColor &accent, QWidget *parent = nullptr);
    RecordSearchField(Texts texts, const QColor &accent, QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }
    QToolButton *idModeButton() const { return _idButton; }
    QToolButton *clearButton() const { return _clearButton; }

    QString text() const;
    bool isIdMode() const { return _idMode; }
    // Empties the field without telling `textEdited`, and shows record-ID mode or not.
    void setIdMode(bool on);
    // Empties the field; `textChanged` tells it when it held text.
    void clear();

signals:
    // Every change of the text, typed or cleared.
    void textChanged(const QString &text);
    // The record-ID button was pressed; the owner decides and calls setIdMode.
    void idModeButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _updateLook();

    Texts _texts;
    QColor _accent;
    QLineEdit *_edit;
    QToolButton *_idButton;
    QToolButton *_clearButton;
    bool _idMode = false;
};
