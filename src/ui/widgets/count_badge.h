#pragma once

#include <QLabel>

// A red rounded badge with a white bold count, hidden at 0. Counts above `cap` show as the
// cap followed by "+" ("99+", "999+").
class CountBadge : public QLabel {
    Q_OBJECT
public:
    explicit CountBadge(int cap, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return _count; }

    static QString badgeText(int count, int cap);

private:
    int _cap;
    int _count = 0;
};
