/*
 * Shows the outcome of a connection test as an icon beside a text. All changes go through
 * `setResult`, which fills, styles and shows the box or empties and hides it; the constructor
 * leaves it hidden until the first result.
 */
#include "views/server/connection_test_result_box.h"

#include "services/server_health_check.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>

ConnectionTestResultBox::ConnectionTestResultBox(QWidget *parent)
    : QFrame(parent), _icon(new QLabel(this)), _text(new QLabel(this)) {
    setObjectName(QStringLiteral("testResult"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    _icon->setFixedSize(20, 20);
    layout->addWidget(_icon, 0, Qt::AlignTop);
    _text->setObjectName(QStringLiteral("testResultText"));
    ComponentStyles::setRole(_text, "testResultText");
    ComponentStyles::setRole(this, "testResult");
    // Failure texts may carry what the network layer said: never rendered as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    // Selectable, so that a failure message can be copied.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_text, 1);
    hide();
}

void ConnectionTestResultBox::setResult(const std::optional<QString> &verdict, bool success,
                                        std::optional<qint64> elapsedMs) {
    // Clearing leaves `_success` at its last value, so `isSuccess()` means something only while a
    // verdict is shown.
    if (!verdict) {
        _text->clear();
        hide();
        return;
    }
    // Stored before the `setState` calls: the declared property `success` has no setter and reads
    // this field, which must hold the new value by then.
    _success = success;
    const AppTheme::Brand brand = ComponentStyles::brand();
    _text->setText(*verdict + (elapsedMs ? HealthCheckResult::elapsedSuffix(*elapsedMs) : QString()));
    ComponentStyles::setState(_text, "success", _success);
    ComponentStyles::setState(this, "success", _success);
    const QIcon icon = _success ? MaterialIcons::icon("check_circle", brand.accentDark, 20) : MaterialIcons::icon("error", brand.errorDark, 20);
    _icon->setPixmap(icon.pixmap(20, 20));
    show();
}

QString ConnectionTestResultBox::text() const { return _text->text(); }
