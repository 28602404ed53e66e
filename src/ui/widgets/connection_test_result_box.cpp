/*
 * Shows the outcome of a connection test as a coloured box with an icon and a selectable text. It
 * starts hidden; `setResult` fills, recolours and shows it, or empties and hides it when there is
 * no verdict.
 */
#include "widgets/connection_test_result_box.h"

#include "services/server_health_check.h"
#include "widgets/painted_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
} // namespace

ConnectionTestResultBox::ConnectionTestResultBox(QWidget *parent)
    : QFrame(parent), _icon(new QLabel(this)), _text(new QLabel(this)) {
    setObjectName(QStringLiteral("testResult"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    _icon->setFixedSize(20, 20);
    layout->addWidget(_icon, 0, Qt::AlignTop);
    _text->setObjectName(QStringLiteral("testResultText"));
    // Failure texts may carry what the network layer said: never rendered as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_text, 1);
    hide();
}

void ConnectionTestResultBox::setResult(const std::optional<QString> &verdict, bool success,
                                        std::optional<qint64> elapsedMs) {
    // No verdict means nothing to show: the other two arguments are ignored and `_success` keeps
    // its last value.
    if (!verdict) {
        _text->clear();
        hide();
        return;
    }
    _success = success;
    const QColor colour = _success ? kGreen : kRed;
    // The duration is added only when one was measured; without it the verdict stands alone.
    _text->setText(*verdict + (elapsedMs ? HealthCheckResult::elapsedSuffix(*elapsedMs) : QString()));
    _text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(colour.name()));
    const QIcon icon = _success ? PaintedIcons::checkCircle(colour, 20) : PaintedIcons::errorCircle(colour, 20);
    _icon->setPixmap(icon.pixmap(20, 20));
    // The selector names this frame by its object name. A bare `QFrame` would also match the two
    // labels, since QLabel derives from QFrame, and give each its own border and fill.
    setStyleSheet(QStringLiteral("QFrame#testResult { background-color: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(_success ? QStringLiteral("#E8F5E9") : QStringLiteral("#FFEBEE"),
                           _success ? QStringLiteral("#A5D6A7") : QStringLiteral("#EF9A9A")));
    show();
}

QString ConnectionTestResultBox::text() const { return _text->text(); }
