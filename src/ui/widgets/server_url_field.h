#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// One server-address input with its error line below. It validates only when asked
// (`validate`), never while the user types.
class ServerUrlField : public QWidget {
    Q_OBJECT
public:
    explicit ServerUrlField(const QString &hint, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    QString trimmedText() const { return text().trimmed(); }
    void setText(const QString &text);

    // Checks the text, shows the error under the field (or removes it) and tells whether the
    // text is a usable address.
    bool validate();
    // The error shown now; empty when there is none.
    QString errorText() const;

signals:
    // Every change of the text, also one made by the program.
    void textChanged(const QString &text);
    // Changes made by the user only.
    void textEdited(const QString &text);

private:
    QLineEdit *_edit;
    QLabel *_error;
};
