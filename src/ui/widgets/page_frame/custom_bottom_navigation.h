#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>

#include <functional>

class CountBadge;
class QVariantAnimation;

// One icon of the bottom bar, with its unread count (no badge at 0).
struct CustomBottomNavigationItem {
    QIcon icon;
    int badgeCount = 0;
};

// The icon-only bottom bar of the shell screens. It keeps no state of its own: the screen
// owns the current index and sets it again (`setCurrentIndex`) after a tap, which the bar
// only reports.
class CustomBottomNavigation : public QFrame {
    Q_OBJECT
public:
    CustomBottomNavigation(int currentIndex, std::function<void(int)> onTap, QList<CustomBottomNavigationItem> items,
                           QWidget *parent = nullptr);

    int currentIndex() const { return _currentIndex; }
    void setCurrentIndex(int index);
    void setBadgeCount(int index, int count);
    int itemCount() const { return _items.size(); }
    // The badge over item `index` (hidden while its count is 0).
    CountBadge *badge(int index) const;

    // The item under a tap at `x` on a bar `width` wide: the bar is cut into equal slices,
    // margins and gaps included.
    static int calculateTappedIndex(int itemCount, double x, double width);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class ItemView;

    int _currentIndex;
    std::function<void(int)> _onTap;
    QList<CustomBottomNavigationItem> _items;
    QList<ItemView *> _views;
};
