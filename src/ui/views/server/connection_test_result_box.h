#pragma once

#include <QFrame>

#include <optional>

class QLabel;

// The verdict of a connection test: a green box with a check mark for a successful test,
// otherwise a red one with an error mark; the elapsed time follows as " (1.2s)". Hidden
// while there is no verdict.
class ConnectionTestResultBox : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool success READ isSuccess)
public:
    explicit ConnectionTestResultBox(QWidget *parent = nullptr);

    void setResult(const std::optional<QString> &verdict, bool success, std::optional<qint64> elapsedMs);
    bool isSuccess() const { return _success; }
    // The text shown: the verdict and the time.
    QString text() const;

private:
    QLabel *_icon;
    QLabel *_text;
    bool _success = false;
};
