#pragma once

#include <QStackedWidget>

class QLabel;
class QPushButton;

// The three faces of a page that loads one text: a spinner over a grey line while loading; a
// large red error icon, the failure in red and "重试" when it failed; the content otherwise.
class LoadStateView : public QStackedWidget {
    Q_OBJECT
public:
    explicit LoadStateView(QWidget *parent = nullptr);

    void showLoading(const QString &text);
    void showError(const QString &text);
    // Shows `content` (taken over; a previous content is deleted).
    void showContent(QWidget *content);

    QLabel *loadingLabel() const { return _loadingText; }
    QLabel *errorLabel() const { return _errorText; }
    QPushButton *retryButton() const { return _retry; }

signals:
    void retryRequested();

private:
    QWidget *_loading;
    QWidget *_error;
    QLabel *_loadingText;
    QLabel *_errorText;
    QPushButton *_retry;
    QWidget *_content = nullptr;
};
