/*
 * Loads the manual from the server and shows it as one scrolling Markdown page with an outline
 * drawer. _loadHelp() fetches the text, has it cut into parts and read as Markdown in the
 * background, and only then replaces the outline, the text and the view. The outline in _tocItems
 * and the view's parts run in step, shifted by _introParts, and links, drawer entries and scroll
 * tracking all find a section's place through sectionTop(). _currentSectionIndex is set by jumps
 * and by scrolling, and is handed to the drawer's list when it opens.
 */
#include "screens/help/help_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "help/help_texts.h"
#include "screens/help/toc_list_view.h"
#include "styling/material_icons.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/markdown_view.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor darkGreen(0x1B, 0x5E, 0x20);

// Used both for the background read and for the view itself, so the two work from the same sizes
// and colours.
MarkdownLook manualLook() {
    MarkdownLook look;
    look.body = 14;
    look.lineHeight = 1.6;
    look.headings[0] = 24;
    look.headings[1] = 20;
    look.headings[2] = 18;
    look.headings[3] = 16;
    look.headingColours[0] = darkGreen;
    look.headingColours[1] = QColor(0x38, 0x8E, 0x3C);
    look.headingColours[2] = QColor(0x42, 0x42, 0x42);
    look.headingColours[3] = QColor(0x75, 0x75, 0x75);
    look.margin = 16; // scrolls with the text
    return look;
}

// The manual as it is shown: bounded for the whole page (characters, lines and sections, each
// one a block), its outline, and its parts: the lines before the first heading, then each
// heading line up to the next.
struct PreparedManual {
    QString text;
    QList<HelpToc::TocItem> toc;
    QStringList parts;
    int introParts = 0; // whether it has lines before its first heading: the sections come after
};

PreparedManual prepareManual(const QString &loaded) {
    PreparedManual manual;
    // The limit is applied first, so the outline's line indexes and the parts refer to the same
    // shortened text.
    manual.text = HelpToc::boundedManual(loaded, MarkdownView::maxShownChars, MarkdownView::maxShownLines);
    manual.toc = HelpToc::parseToc(manual.text);
    const QStringList lines = manual.text.split(QLatin1Char('\n'));
    const auto part = [&lines](int from, int to) {
        QString text;
        for (int i = from; i < to; ++i)
            text += lines[i] + QLatin1Char('\n');
        return text;
    };
    // Without headings the whole text becomes one intro part. Even an empty text splits into one
    // empty line, so there is at least one part.
    const int firstHeading = manual.toc.isEmpty() ? int(lines.size()) : manual.toc.first().lineIndex;
    manual.introParts = firstHeading > 0 ? 1 : 0;
    if (firstHeading > 0)
        manual.parts.append(part(0, firstHeading));
    for (int i = 0; i < manual.toc.size(); ++i)
        manual.parts.append(part(manual.toc[i].lineIndex, i + 1 < manual.toc.size() ? manual.toc[i + 1].lineIndex : int(lines.size())));
    return manual;
}
} // namespace

HelpScreen::HelpScreen(QWidget *parent) : HelpScreen(HelpTexts::timeout, parent) {}

HelpScreen::HelpScreen(std::chrono::milliseconds timeout, QWidget *parent) : QWidget(parent), _timeout(timeout) {
    setObjectName(QStringLiteral("helpScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("帮助文档"), this);
    _tocButton = new QToolButton(bar);
    _tocButton->setObjectName(QStringLiteral("tocButton"));
    _tocButton->setAutoRaise(true);
    _tocButton->setToolTip(QStringLiteral("大纲"));
    _tocButton->setIcon(appBarIcon("menu_book", 24));
    _tocButton->setIconSize(QSize(24, 24));
    _tocButton->hide();
    connect(_tocButton, &QToolButton::clicked, this, [this] { _showTocDrawer(); });
    bar->addTrailingWidget(_tocButton);
    layout->addWidget(bar);
    _view = new LoadStateView(this);
    _view->setObjectName(QStringLiteral("helpState"));
    // A retry runs the same load as the first opening; _loadHelp() resets the error and the
    // outline button itself.
    connect(_view, &LoadStateView::retryRequested, this, [this] { detached(_loadHelp(), QStringLiteral("加载帮助文档失败：")); });
    layout->addWidget(_view, 1);
    layout->addWidget(new FooterWidget(this));
    detached(_loadHelp(), QStringLiteral("加载帮助文档失败："));
}

QCoro::Task<> HelpScreen::_loadHelp() {
    const PageGuard self(this);
    // The screen may be destroyed, or a newer load started, during any co_await below. Each wait
    // is therefore followed by the same check, and the guard is tested first because _loads
    // belongs to the screen.
    const quint64 load = _loads.start();
    _isLoading = true;
    _error.reset();
    _tocButton->hide();
    _view->showLoading(QStringLiteral("正在加载帮助文档..."));
    const HelpTexts::Result result = co_await HelpTexts::fetch(QStringLiteral("/api/help"), _timeout);
    if (!self || !_loads.isCurrent(load))
        co_return;
    _isLoading = false;
    if (!result.text) {
        // A status other than 0 is shown as a number, such as 状态码：404; with status 0 the fetch's
        // own error text is shown instead.
        _error = result.status != 0 ? QStringLiteral("加载帮助文档失败（状态码：%1）").arg(result.status)
                                    : QStringLiteral("加载帮助文档失败：") + result.errorText;
        _view->showError(*_error);
        co_return;
    }
    // Bounded, outlined, cut into its parts and read off the window's thread: the text comes
    // from outside, megabytes of it at worst.
    PreparedManual manual = co_await runInBackground(*result.text, &prepareManual);
    if (!self || !_loads.isCurrent(load))
        co_return;
    MarkdownRead read = co_await readMarkdownInBackground(manual.parts, manualLook());
    if (!self || !_loads.isCurrent(load))
        co_return;
    // Replaced together after the last wait, with no suspension in between, so the outline, the
    // part offset and the view come from the same load.
    _tocItems = std::move(manual.toc);
    _introParts = manual.introParts;
    _markdownContent = std::move(manual.text);
    // No section is current until the reader scrolls or jumps.
    _currentSectionIndex = -1;
    _view->showContent(_buildManual(std::move(read)));
    _tocButton->setVisible(!_tocItems.isEmpty());
}

// One document of the manual's parts, each read as Markdown on its own. Only what is in view is
// laid out when it shows; a section's place is measured when it is asked for.
QWidget *HelpScreen::_buildManual(MarkdownRead read) {
    _manual = new MarkdownView(std::move(read), manualLook(), false);
    _manual->setObjectName(QStringLiteral("manualView"));
    // The address is passed on fully encoded because followLink() does its own percent-decoding.
    connect(_manual, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { followLink(url.toString(QUrl::FullyEncoded)); });
    // The animation is a child of the view whose scroll bar it moves, so it is destroyed along
    // with it.
    _scrolling = new QPropertyAnimation(_manual->verticalScrollBar(), "value", _manual);
    _scrolling->setObjectName(QStringLiteral("sectionScroll"));
    _scrolling->setDuration(int(scrollDuration.count()));
    _scrolling->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_manual->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    return _manual;
}

// Section 0 is part 1 when there are lines before the first heading, otherwise part 0. An index
// outside the outline, or no manual yet, gives none.
std::optional<int> HelpScreen::sectionTop(int index) const {
    if (!_manual || index < 0 || index >= _tocItems.size())
        return std::nullopt;
    return _manual->partTop(_introParts + index);
}

// Example: "#a%20b" loses its "#" and is decoded to "a b", which is then looked up in the outline.
// A target that cannot be decoded or found leaves the page where it is.
void HelpScreen::followLink(const QString &href) {
    if (!href.startsWith(QLatin1Char('#')))
        return; // no outside page is opened from the manual
    const std::optional<QString> target = HelpToc::percentDecode(href.mid(1));
    if (target)
        _scrollToSectionByAnchor(*target);
}

void HelpScreen::_scrollToSectionByAnchor(const QString &target) {
    if (const std::optional<int> index = HelpToc::findSection(_tocItems, target))
        _scrollToSectionByIndex(*index);
}

void HelpScreen::_scrollToSectionByIndex(int index) {
    const std::optional<int> top = sectionTop(index);
    if (!top || !_scrolling)
        return;
    QScrollBar *bar = _manual->verticalScrollBar();
    // A jump still under way is stopped first, so the new one starts from wherever the page has
    // got to.
    _scrolling->stop();
    _scrolling->setStartValue(bar->value());
    // Near the end of the manual a section cannot reach the top: with a top of 5000 and a maximum
    // of 4600 the jump ends at 4600.
    _scrolling->setEndValue(std::min(*top, bar->maximum()));
    _scrolling->start();
    // Recorded from the request and not measured, since a clamped jump can leave the heading well
    // below the line _onScroll() measures against.
    _currentSectionIndex = index;
}

void HelpScreen::_onScroll() {
    if (_tocItems.isEmpty() || !_manual)
        return;
    // The animated jump decides the current section itself when it ends where it was asked to.
    if (_scrolling && _scrolling->state() == QAbstractAnimation::Running)
        return;
    // Tops in window coordinates, measured down to the first below the line only: what lies
    // further down need not be laid out for this.
    constexpr int line = 100;
    const int scrolled = _manual->verticalScrollBar()->value();
    QList<std::optional<int>> tops;
    for (int i = 0; i < _tocItems.size(); ++i) {
        const std::optional<int> top = sectionTop(i);
        // Example: a top of 500 with 470 scrolled lies 30 below the viewport's edge; if the
        // viewport starts 60 down the window, the result is 90, above the line. An unknown top is
        // still appended, so positions in the list stay equal to section indexes.
        tops.append(top ? std::optional<int>(_manual->viewport()->mapTo(window(), QPoint(0, *top - scrolled)).y()) : std::nullopt);
        if (tops.last() && *tops.last() > line)
            break;
    }
    _currentSectionIndex = HelpToc::currentSection(tops, line);
}

// Does nothing while a drawer is open, so there is one drawer and one scrim at a time. Neither is
// in the layout: both lie over the page, and resizeEvent() has to keep their geometry up to date.
void HelpScreen::_showTocDrawer() {
    if (_tocItems.isEmpty() || _drawer)
        return;
    // The dimmed page beside the drawer: a press on it closes the drawer.
    auto *scrim = new QToolButton(this);
    scrim->setObjectName(QStringLiteral("tocScrim"));
    scrim->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 89); border: none;"));
    scrim->setGeometry(rect());
    connect(scrim, &QToolButton::clicked, this, [this] { _closeTocDrawer(); });
    scrim->show();
    _scrim = scrim;

    auto *drawer = new QFrame(this);
    drawer->setObjectName(QStringLiteral("tocDrawer"));
    drawer->setStyleSheet(QStringLiteral("#tocDrawer { background: white; }"));
    _drawer = drawer;
    auto *column = new QVBoxLayout(drawer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QFrame(drawer);
    header->setStyleSheet(QStringLiteral("background: #E8F5E9;"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 18, 16, 18);
    auto *icon = new QLabel(header);
    icon->setPixmap(MaterialIcons::icon("menu_book", darkGreen, 24).pixmap(24, 24));
    row->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("大纲"), header);
    title->setStyleSheet(QStringLiteral("color: #1B5E20; font-size: 18px; font-weight: bold;"));
    row->addWidget(title, 1);
    column->addWidget(header);
    auto *list = new TocListView(_tocItems, _currentSectionIndex, [this](int index) {
        _closeTocDrawer();
        // The jump waits 100 ms after the drawer is closed. With the screen as the timer's
        // context, the call is dropped if the screen is destroyed before then.
        QTimer::singleShot(100, this, [this, index] { _scrollToSectionByIndex(index); });
    }, drawer);
    column->addWidget(list, 1);
    // 85% of the width, at most 304: a 300-wide screen gets 255, a 400-wide one gets 304 and not
    // 340.
    _drawer->setGeometry(0, 0, std::min(304, int(width() * 0.85)), height());
    _drawer->show();
    _drawer->raise();
}

// This can be called from a click inside the drawer's list or on the scrim, so both are deleted
// later and not while their own handlers run. The pointers are cleared at once, which lets a new
// drawer open before the old one is gone.
void HelpScreen::_closeTocDrawer() {
    if (_drawer)
        _drawer->deleteLater();
    if (_scrim)
        _scrim->deleteLater();
    _drawer = nullptr;
    _scrim = nullptr;
}

void HelpScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_scrim)
        _scrim->setGeometry(rect());
    if (_drawer)
        _drawer->setGeometry(0, 0, std::min(304, int(width() * 0.85)), height());
}
