/*
 * Lays a ServerConfigForm out as a scrolling page. The form makes the address fields, the buttons
 * and the result box and does the saving, while this screen places them, adds two shortcut chips
 * and an explanatory card, and tells the user how a save went. Choices travel in a circle: a chip
 * click goes to the form's selectQuickConfig, and the form's highlightChanged comes back to
 * _updateChips, so the screen keeps no copy of the selection. The constructor has to create the
 * chips and the card before it connects signals, and connect before it loads the form.
 */
#include "screens/settings/server_config_screen.h"

#include "feedback/snack_bar_extension.h"
#include "services/app_style_service.h"
#include "services/server_health_check.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "views/server/connection_test_result_box.h"
#include "views/server/server_url_field.h"
#include "widgets/busy_button.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Plain text matters here because one of these lines shows what the user typed as the HTTPS
// address; with Qt's automatic format, typed markup could be rendered instead of shown.
QLabel *infoLine(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ComponentStyles::setRole(label, "infoLine");
    return label;
}
} // namespace

ServerConfigScreen::ServerConfigScreen(QWidget *parent) : ServerConfigScreen(ServerHealthCheck::defaultTimeout, parent) {}

// The form is created in the initializer list because the layout code in the body already asks it
// for its widgets.
ServerConfigScreen::ServerConfigScreen(std::chrono::milliseconds testTimeout, QWidget *parent)
    : QWidget(parent), _form(new ServerConfigForm(ServerConfigForm::Kind::screen, this, testTimeout)) {
    setObjectName(QStringLiteral("serverConfigScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(QStringLiteral("服务器"), this));

    auto *scroll = new EdgeScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Without this the page would keep its own size inside the viewport, and neither the centring
    // nor the word wrap below would follow the window's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form keeps a readable width on a wide window, centred.
    auto *page = new QWidget(scroll);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(page);
    content->setObjectName(QStringLiteral("content"));
    // On a page 1000 pixels wide the content stops at 760 and (1000 - 760) / 2 = 120 pixels stay
    // free at either side; on a page narrower than 760 the limit has no effect.
    content->setMaximumWidth(760);
    centring->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // The form's widgets are laid out here; they were made as children of this screen.
    column->addWidget(_buildInfoCard());
    // Adding a form widget to this layout makes `content` its parent widget, so from here on it
    // scrolls with the page although the form still drives it.
    column->addWidget(_form->currentSection());
    column->addSpacing(4);
    column->addWidget(ServerConfigForm::heading(QStringLiteral("修改服务器地址"), content));
    column->addWidget(_form->addressField());
    // The theme's button colours; the height is fixed, so no vertical padding.
    for (QPushButton *button : {static_cast<QPushButton *>(_form->testButton()), static_cast<QPushButton *>(_form->saveButton())}) {
        button->setFixedHeight(50);
        ComponentStyles::setRole(button, "fixedHeightButton");
    }
    column->addWidget(_form->testButton());
    column->addWidget(_form->resultBox());
    column->addWidget(_form->saveButton());
    column->addSpacing(4);
    column->addWidget(ServerConfigForm::heading(QStringLiteral("快速配置"), content));

    // The header gives the chip pointers no initial value, so nothing that reaches _updateChips
    // may run before both are assigned here.
    _httpsChip = new QPushButton(QStringLiteral("HTTPS"), content);
    _httpsChip->setObjectName(QStringLiteral("httpsChip"));
    _lanChip = new QPushButton(QStringLiteral("局域网"), content);
    _lanChip->setObjectName(QStringLiteral("lanChip"));
    column->addWidget(_buildQuickRow(_httpsChip, _form->httpsField()));
    column->addWidget(_buildQuickRow(_lanChip, _form->lanField()));
    // Takes up the spare height, so the rows stay together at the top when the window is taller
    // than the form.
    column->addStretch(1);
    scroll->setWidget(page);
    // The stretch factor gives the scroll area the height that the app bar and the footer leave
    // over, which keeps the footer at the bottom edge.
    outer->addWidget(scroll, 1);
    outer->addWidget(new FooterWidget(this));

    connect(_httpsChip, &QPushButton::clicked, this, [this] { _form->selectQuickConfig(ServerConfigForm::QuickConfig::https); });
    connect(_lanChip, &QPushButton::clicked, this, [this] { _form->selectQuickConfig(ServerConfigForm::QuickConfig::lan); });
    // A chip's look changes only by this route, not in the click handlers above, so a selection
    // that changes inside the form is shown as well.
    connect(_form, &ServerConfigForm::highlightChanged, this, &ServerConfigScreen::_updateChips);
    connect(_form->httpsField(), &ServerUrlField::textChanged, this, &ServerConfigScreen::_updateInfoCard);
    connect(_form->saveButton(), &QPushButton::clicked, this, &ServerConfigScreen::_saveServerUrl);
    // The chip icons are pixmaps painted in a fixed colour and do not follow the style sheet, so a
    // style change has to paint them again. With `this` as the receiver, Qt drops the connection
    // when the screen is destroyed.
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, &ServerConfigScreen::_updateChips);

    // Loading comes after the connections so that signals it causes are received. The two explicit
    // updates then set the first state even where loading changed nothing and so sent no signal.
    _form->load();
    _updateChips();
    _updateInfoCard();
}

// Besides returning the card, this sets _httpsInfoLine, which _updateInfoCard writes to without a
// null check. It must therefore run before the first update; until then the line is empty.
QWidget *ServerConfigScreen::_buildInfoCard() {
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("infoCard"));
    ComponentStyles::setRole(card, "infoCard");
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto *icon = new QLabel(card);
    icon->setPixmap(MaterialIcons::icon("info", ComponentStyles::brand().info, 20).pixmap(20, 20));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("配置说明"), card);
    ComponentStyles::setRole(title, "infoTitle");
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    _httpsInfoLine = infoLine(QString(), card);
    _httpsInfoLine->setObjectName(QStringLiteral("infoHttpsLine"));
    layout->addWidget(_httpsInfoLine);
    layout->addWidget(infoLine(QStringLiteral("• 局域网地址：192.168.x.x（同一WiFi下）"), card));
    layout->addWidget(infoLine(QStringLiteral("• 智能连接：登录时会自动尝试多个地址（配置地址 → HTTPS → 局域网），直到找到可用的地址"), card));
    layout->addWidget(infoLine(QStringLiteral("• 自动保存：成功连接的地址会自动保存，下次优先使用"), card));
    return card;
}

// `field` belongs to the form and is only moved into this row; the chip gets its role, size and
// cursor here, so both quick rows look alike.
QWidget *ServerConfigScreen::_buildQuickRow(QPushButton *chip, QWidget *field) {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    ComponentStyles::setRole(chip, "quickAddressChip");
    chip->setFixedSize(110, 40);
    chip->setIconSize(QSize(18, 18));
    chip->setCursor(Qt::PointingHandCursor);
    // Aligned to the top so that the chip stays level with the start of the field when the field
    // is taller than the chip's 40 pixels.
    layout->addWidget(chip, 0, Qt::AlignTop);
    layout->addWidget(field, 1);
    return row;
}

void ServerConfigScreen::_updateChips() {
    // The chosen chip takes the style's primary colour (the style sheet); the icons are painted.
    const QColor grey = ComponentStyles::brand().secondaryText;
    const auto which = _form->selectedQuickConfig();
    // Both chips are compared with the same value, so at most one is marked, and setting the other
    // to false clears an earlier mark.
    ComponentStyles::setState(_httpsChip, "selected", which == ServerConfigForm::QuickConfig::https);
    ComponentStyles::setState(_lanChip, "selected", which == ServerConfigForm::QuickConfig::lan);
    _httpsChip->setIcon(MaterialIcons::icon("lock", grey, 18));
    _lanChip->setIcon(MaterialIcons::icon("home", grey, 18));
}

// Runs on each edit of the HTTPS field, so the card shows the typed address before it is saved. A
// field that is empty after trimming gives "• HTTPS 地址：未设置（内网穿透）".
void ServerConfigScreen::_updateInfoCard() {
    const QString https = _form->httpsField()->trimmedText();
    _httpsInfoLine->setText(QStringLiteral("• HTTPS 地址：") + (https.isEmpty() ? QStringLiteral("未设置") : https) +
                            QStringLiteral("（内网穿透）"));
}

// The form does the saving and returns one of three outcomes. `failure` is read only for `failed`,
// where it completes the message; for `invalid` this screen shows no snack bar.
void ServerConfigScreen::_saveServerUrl() {
    QString failure;
    switch (_form->save(&failure)) {
    case ServerConfigForm::SaveOutcome::invalid:
        return;
    case ServerConfigForm::SaveOutcome::saved:
        showSuccessSnackBar(this, QStringLiteral("服务器地址已保存"));
        return;
    case ServerConfigForm::SaveOutcome::failed:
        showErrorSnackBar(this, QStringLiteral("保存失败：") + failure);
        return;
    }
}
