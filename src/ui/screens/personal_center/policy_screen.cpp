/*
 * Fetches a Markdown text from an API path and shows it between an app bar and a footer.
 * Construction starts the first load and the state view's retry signal starts further ones, all
 * through the same coroutine. A load takes a number from `_loads`, and after a suspension it goes
 * on only while the screen exists and that number is still current, so a slow older load cannot
 * replace a newer one's result.
 */
#include "screens/personal_center/policy_screen.h"

#include "app/page_guard.h"
#include "help/help_texts.h"
#include "utils/detached.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/markdown_view.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QVBoxLayout>

PolicyScreen::PolicyScreen(QString title, QString apiPath, QWidget *parent)
    : PolicyScreen(std::move(title), std::move(apiPath), HelpTexts::timeout, parent) {}

PolicyScreen::PolicyScreen(QString title, QString apiPath, std::chrono::milliseconds timeout, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _apiPath(std::move(apiPath)), _timeout(timeout) {
    setObjectName(QStringLiteral("policyScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Reads the member, because the `title` parameter was already moved from in the initialiser
    // list.
    layout->addWidget(new PageAppBar(_title, this));
    _view = new LoadStateView(this);
    _view->setObjectName(QStringLiteral("policyState"));
    connect(_view, &LoadStateView::retryRequested, this, [this] { detached(_loadContent(), QStringLiteral("加载失败：")); });
    layout->addWidget(_view, 1);
    layout->addWidget(new FooterWidget(this));
    detached(_loadContent(), QStringLiteral("加载失败："));
}

QCoro::Task<> PolicyScreen::_loadContent() {
    const PageGuard self(this);
    const quint64 load = _loads.start();
    _isLoading = true;
    _view->showLoading(QStringLiteral("正在加载") + _title + QStringLiteral("..."));
    const HelpTexts::Result result = co_await HelpTexts::fetch(_apiPath, _timeout);
    // A load dropped here leaves `_isLoading` alone: the flag then belongs to the newer load.
    if (!self || !_loads.isCurrent(load))
        co_return;
    _isLoading = false;
    if (result.text) {
        MarkdownLook look;
        look.body = 14;
        look.headings[0] = 24;
        look.headings[1] = 20;
        look.headings[2] = 18;
        look.margin = 16; // scrolls with the text
        // Read off the window's thread: the text comes from outside.
        MarkdownRead read = co_await readMarkdownInBackground({*result.text}, look);
        if (!self || !_loads.isCurrent(load))
            co_return;
        auto *text = new MarkdownView(std::move(read), look, false);
        text->setObjectName(QStringLiteral("policyText"));
        _view->showContent(text);
    } else if (result.status != 0) {
        // Without a text, a nonzero status is the reason shown, so 404 gives "加载失败（状态码：404）"; at 0
        // the error text is used instead.
        _view->showError(QStringLiteral("加载失败（状态码：%1）").arg(result.status));
    } else {
        _view->showError(QStringLiteral("加载失败：") + result.errorText);
    }
}
