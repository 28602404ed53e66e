#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;

// The line above a list whose latest load failed while it still shows rows (from an earlier
// load, or the parts that came in before the failure): a red error icon, why it failed, and
// "重试". The rows stay, and the user reads that they may not be all; a list with no row shows
// LoadStateView's error face instead, never its empty state. Hidden until `showFailure`.
class LoadFailureBar : public QFrame {
    Q_OBJECT
public:
    explicit LoadFailureBar(QWidget *parent = nullptr);

    void showFailure(const QString &text);
    // Shows `failure` when there is one, else hides: callers pass one only while rows are shown.
    void showFailureOrHide(const std::optional<QString> &failure);
    QLabel *textLabel() const { return _text; }
    QPushButton *retryButton() const { return _retry; }

signals:
    void retryRequested();

private:
    QLabel *_text;
    QPushButton *_retry;
};
