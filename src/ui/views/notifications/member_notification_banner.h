#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <chrono>

// The short banner at the top of the window that says another member of the workspace came
// online or went offline. At most one is on screen: showing one removes the one there now.
// Each banner starts a one-shot delay that then removes whatever banner is on screen at that
// moment; a later banner does not restart it. Dragging the banner upwards removes it.
class MemberNotificationBanner : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDelay{5000};

    // "<name> 已上线" with a green person-added icon, over the window of `context`.
    static void showOnlineNotification(QWidget *context, const QString &username,
                                       std::chrono::milliseconds delay = defaultDelay);
    // "<name> 已离线" with an orange person-removed icon.
    static void showOfflineNotification(QWidget *context, const QString &username,
                                        std::chrono::milliseconds delay = defaultDelay);
    // Removes the banner on screen, if any.
    static void hide();
    // The banner on screen, or nullptr.
    static MemberNotificationBanner *current();

    QString message() const { return _message; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    MemberNotificationBanner(QWidget *window, const QIcon &icon, const QString &message);
    static void _showNotification(QWidget *context, const QIcon &icon, const QString &message,
                                  std::chrono::milliseconds delay);
    void _place();

    static QPointer<MemberNotificationBanner> _currentEntry;
    static bool _isShowing;

    QString _message;
    qreal _lastDragY = 0;
};
