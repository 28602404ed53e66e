#pragma once

#include "help/help_toc.h"
#include "utils/load_generation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <optional>

class LoadStateView;
class QFrame;
class QPropertyAnimation;
class MarkdownView;
struct MarkdownRead;
class QToolButton;
class TocListView;

// The user manual "帮助文档": its Markdown from the business server, loaded at every opening,
// shown as one document in one scrolling view (each section read as Markdown on its own), with
// an outline drawer that marks the section being read and jumps to a section; in-page links
// ("#anchor") jump as well.
class HelpScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds scrollDuration{400};

    explicit HelpScreen(QWidget *parent = nullptr);
    HelpScreen(std::chrono::milliseconds timeout, QWidget *parent = nullptr);

    const QList<HelpToc::TocItem> &tocItems() const { return _tocItems; }
    int currentSectionIndex() const { return _currentSectionIndex; }
    // The manual's one view, or nullptr while it is not shown.
    MarkdownView *manualView() const { return _manual; }
    // Where outline entry `index` begins in the manual, in pixels from the top of its document
    // (none when there is no such entry).
    std::optional<int> sectionTop(int index) const;
    // What a tapped link in the manual does: "#" targets jump, anything else does nothing.
    void followLink(const QString &href);
    // The outline drawer, or nullptr while it is closed.
    QWidget *tocDrawer() const { return _drawer.data(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadHelp();
    QWidget *_buildManual(MarkdownRead read);
    void _scrollToSectionByAnchor(const QString &target);
    void _scrollToSectionByIndex(int index);
    void _onScroll();
    void _showTocDrawer();
    void _closeTocDrawer();

    std::chrono::milliseconds _timeout;
    std::optional<QString> _markdownContent;
    bool _isLoading = true;
    std::optional<QString> _error;
    QList<HelpToc::TocItem> _tocItems;
    int _currentSectionIndex = -1;
    int _introParts = 0;
    LoadGeneration _loads;

    LoadStateView *_view;
    QToolButton *_tocButton;
    MarkdownView *_manual = nullptr;
    QPropertyAnimation *_scrolling = nullptr;
    QPointer<QWidget> _scrim;
    QPointer<QWidget> _drawer;
};
