#pragma once

#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class QLabel;

// The bell of the workspace screen's app bar with the unread count on a red badge; pressing it
// runs `onTap`. The badge lets presses through to the bell.
class NotificationIcon : public QToolButton {
    Q_OBJECT
public:
    NotificationIcon(int count, std::function<void()> onTap, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return _count; }

    // The badge text of a count: the count below 1000, "999+" from there, none at 0 or less.
    static std::optional<QString> badgeText(int count);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeBadge();

    int _count = 0;
    std::function<void()> _onTap;
    QLabel *_badge;
};
