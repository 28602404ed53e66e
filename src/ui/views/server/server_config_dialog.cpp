/*
 * Arranges the controls of a `ServerConfigForm` in a modal dialog and handles saving. The form
 * supplies the fields, the test and save buttons and the result box, and it does the loading and
 * saving; the dialog adds the header, the scrolling body and two quick-address buttons that mirror
 * the form's selection. A click on a quick button goes to the form, whose `highlightChanged`
 * signal comes back to restyle both buttons. A successful save closes the dialog as accepted, and
 * `showServerConfigDialog` awaits that close and turns it into its result.
 */
#include "views/server/server_config_dialog.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "views/server/connection_test_result_box.h"
#include "views/server/server_url_field.h"
#include "widgets/busy_button.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/tab_chain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>


namespace {
void styleOutlineButton(BusyButton *button) {
    button->setFixedHeight(46);
    ComponentStyles::setRole(button, "outlinedAccentButton");
    button->setSpinnerColour(ComponentStyles::brand().accent);
}
} // namespace

// The form is created in the initializer list because the body below is assembled from its
// widgets. Adding them to the column moves them under `body`, while the form object itself stays a
// child of the dialog.
ServerConfigDialog::ServerConfigDialog(QWidget *context, std::chrono::milliseconds testTimeout)
    : OverlayDialog(context, true), _form(new ServerConfigForm(ServerConfigForm::Kind::dialog, this, testTimeout)) {
    setObjectName(QStringLiteral("serverConfigDialog"));
    setWindowTitle(QStringLiteral("服务器配置"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _header = _buildHeader();
    outer->addWidget(_header);

    auto *scroll = new EdgeScrollArea(this);
    // Not a Tab stop of its own: Tab goes through the controls, which the area scrolls to.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComponentStyles::setRole(scroll, "transparentScroll");
    auto *body = new QWidget(scroll);
    // Kept so that `contentHeightFor` can measure the column inside the scroll area.
    _body = body;
    body->setObjectName(QStringLiteral("dialogBody"));
    ComponentStyles::setRole(body, "whiteSurface");
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    column->addWidget(_form->currentSection());
    column->addWidget(ServerConfigForm::heading(QStringLiteral("修改服务器地址"), body));
    column->addWidget(_form->addressField());
    styleOutlineButton(_form->testButton());
    column->addWidget(_form->testButton());
    column->addWidget(_form->resultBox());
    styleOutlineButton(_form->saveButton());
    column->addWidget(_form->saveButton());

    auto *quickRow = new QHBoxLayout();
    quickRow->setSpacing(12);
    _httpsButton = new QPushButton(QStringLiteral("HTTPS"), body);
    _httpsButton->setObjectName(QStringLiteral("httpsQuickButton"));
    _lanButton = new QPushButton(QStringLiteral("局域网"), body);
    _lanButton->setObjectName(QStringLiteral("lanQuickButton"));
    for (QPushButton *b : {_httpsButton, _lanButton}) {
        b->setFixedHeight(40);
        b->setIconSize(QSize(18, 18));
        b->setCursor(Qt::PointingHandCursor);
        ComponentStyles::setRole(b, "quickAddressButton");
        quickRow->addWidget(b, 1);
    }
    column->addSpacing(4);
    column->addLayout(quickRow);
    column->addSpacing(4);
    column->addWidget(ServerConfigForm::heading(QStringLiteral("默认HTTPS地址"), body));
    column->addWidget(_form->httpsField());
    column->addWidget(ServerConfigForm::heading(QStringLiteral("默认局域网地址"), body));
    column->addWidget(_form->lanField());
    scroll->setWidget(body);
    // The body takes all the spare height and scrolls, while the header above it stays in place.
    outer->addWidget(scroll, 1);

    connect(_httpsButton, &QPushButton::clicked, this, [this] { _form->selectQuickConfig(ServerConfigForm::QuickConfig::https); });
    connect(_lanButton, &QPushButton::clicked, this, [this] { _form->selectQuickConfig(ServerConfigForm::QuickConfig::lan); });
    connect(_form, &ServerConfigForm::highlightChanged, this, &ServerConfigDialog::_updateQuickButtons);
    connect(_form->saveButton(), &QPushButton::clicked, this, &ServerConfigDialog::_saveServerUrl);

    // By default Tab follows the order in which widgets were created, not their place on screen,
    // so the chain is spelled out from top to bottom. `_closeButton` exists by now because
    // `_buildHeader` has run.
    setTabChain({_closeButton, _form->addressField()->lineEdit(), _form->testButton(), _form->saveButton(), _httpsButton,
                 _lanButton, _form->httpsField()->lineEdit(), _form->lanField()->lineEdit()});
    setInitialFocus(_form->addressField()->lineEdit());

    // Loaded only after the signals are connected, so that a highlight change during the load
    // reaches the buttons. The direct call after it is still needed: it gives the quick buttons
    // their first icons even if the load signals no change.
    _form->load();
    _updateQuickButtons();
}

// Besides returning the header it sets `_closeButton`, so it has to run before the tab chain is
// made.
QWidget *ServerConfigDialog::_buildHeader() {
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("dialogHeader"));
    ComponentStyles::setRole(header, "dialogHeader");
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 14);
    row->setSpacing(12);
    auto *badge = new QLabel(header);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(badge, "accentBadge");
    badge->setPixmap(MaterialIcons::icon("dns", Qt::white, 22).pixmap(22, 22));
    row->addWidget(badge);
    auto *title = new QLabel(QStringLiteral("服务器配置"), header);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(title, "overlayTitle");
    row->addWidget(title, 1);
    _closeButton = makeCloseButton(header);
    row->addWidget(_closeButton);
    return header;
}

// The height is added up by hand because a scroll area's own size hint does not reliably cover its
// full content. Wrapped texts grow taller as the width shrinks, hence the height-for-width branch.
// A header of 70 and a body of 500 give 572.
int ServerConfigDialog::contentHeightFor(int width) const {
    const QLayout *column = _body->layout();
    const int body = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    return _header->sizeHint().height() + body + 2;
}

// The width is 90% of the window up to 480, the height the window's less 32, kept between 200 and
// 620. A window of 1000 by 800 gives 480 by 620, and one of 400 by 500 gives 360 by 468.
QSize ServerConfigDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(480, int(windowSize.width() * 0.9)), qMin(620, qMax(200, windowSize.height() - 32)));
}

// Both buttons are derived from the form's single selection, so at most one is marked; when
// neither address is selected, both go back to the muted look. The icons are drawn in a fixed
// colour and must be made anew on each change.
void ServerConfigDialog::_updateQuickButtons() {
    const auto which = _form->selectedQuickConfig();
    const AppTheme::Brand brand = ComponentStyles::brand();
    const bool https = which == ServerConfigForm::QuickConfig::https;
    const bool lan = which == ServerConfigForm::QuickConfig::lan;
    ComponentStyles::setState(_httpsButton, "selected", https);
    ComponentStyles::setState(_lanButton, "selected", lan);
    _httpsButton->setIcon(MaterialIcons::icon("lock", https ? brand.accentDark : brand.mutedText, 18));
    _lanButton->setIcon(MaterialIcons::icon("home", lan ? brand.accentDark : brand.mutedText, 18));
}

void ServerConfigDialog::_saveServerUrl() {
    // The guard is tested after `save()` and before the dialog is used again. If the dialog has
    // been destroyed in the meantime, going on to `hostWindow()` would touch a deleted object.
    const PageGuard self(this);
    QString failure;
    const ServerConfigForm::SaveOutcome outcome = _form->save(&failure);
    // An invalid address also ends here, with no snack bar and the dialog still open for a
    // correction.
    if (outcome == ServerConfigForm::SaveOutcome::invalid || !self)
        return;
    QWidget *context = hostWindow();
    // A failed save is reported over the dialog itself, which stays open with what was typed so
    // that the user can try again.
    if (outcome == ServerConfigForm::SaveOutcome::failed) {
        // Why it failed (a settings file that could not be written) follows, as on the screen.
        showErrorSnackBar(this, QStringLiteral("保存失败：") + failure);
        return;
    }
    // The snack bar belongs to the window underneath: it stays after the dialog has closed.
    showSuccessSnackBar(context ? context : this, QStringLiteral("服务器地址已保存"));
    // This result code is what `showServerConfigDialog` reads as a saved address.
    done(QDialog::Accepted);
}

// Gives true after a save and none for any other way of closing; it never gives false.
QCoro::Task<std::optional<bool>> showServerConfigDialog(QWidget *context, std::chrono::milliseconds testTimeout) {
    // A QPointer, because the dialog may be destroyed while the coroutine is suspended, for
    // instance together with its parent. The pointer is then null and the clean-up below is
    // skipped.
    QPointer<ServerConfigDialog> dialog = new ServerConfigDialog(context, testTimeout);
    dialog->showOverWindow();
    const int result = co_await DialogWaiter::finished(dialog.data());
    // `deleteLater()` rather than `delete`, since the wait may resume from within one of the
    // dialog's own signals.
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted)
        co_return true;
    co_return std::nullopt;
}
