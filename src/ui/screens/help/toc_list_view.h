#pragma once

#include "help/help_toc.h"

#include <QListWidget>

#include <functional>

class QVariantAnimation;

// The outline list of the help manual's drawer: one 48-pixel row per heading, indented by
// level, the current entry marked in green with the tag "当前". After its first showing it
// scrolls so that the current entry sits in the middle.
class TocListView : public QListWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;

    TocListView(QList<HelpToc::TocItem> items, int currentIndex, std::function<void(int)> onItemTap,
                QWidget *parent = nullptr);

    int currentEntry() const { return _currentIndex; }
    // The offset the list moves to when it centres the current entry.
    int centringOffset() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _scrollToCurrentSection();

    QList<HelpToc::TocItem> _items;
    int _currentIndex;
    std::function<void(int)> _onItemTap;
    bool _centred = false;
    QVariantAnimation *_centring;
};
