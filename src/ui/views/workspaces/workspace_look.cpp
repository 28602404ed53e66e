/*
 * Turns the stored values of a workspace, its role, id and storage type, into the names, colours
 * and drawings that the screens show. The look-ups have an answer for any input, so callers need
 * not check the value first. The pill exists twice, as a styled QLabel and as QPainter calls for
 * places that paint themselves; a change to its side padding has to be made in pillStyle and in
 * pillWidth.
 */
#include "views/workspaces/workspace_look.h"

#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace WorkspaceRoleLook {

QString displayName(const QString &role) {
    static const QHash<QString, QString> names{{QStringLiteral("owner"), QStringLiteral("拥有者")},
                                               {QStringLiteral("admin"), QStringLiteral("管理员")},
                                               {QStringLiteral("editor"), QStringLiteral("编辑者")},
                                               {QStringLiteral("viewer"), QStringLiteral("查看者")}};
    // The match is exact, capitals included: "Owner" is not found and comes back as "Owner".
    return names.value(role, role);
}

QColor colour(const QString &role) {
    static const QHash<QString, QRgb> colours{{QStringLiteral("owner"), MaterialColors::purple.rgb(500)},
                                              {QStringLiteral("admin"), MaterialColors::red.rgb(500)},
                                              {QStringLiteral("editor"), MaterialColors::blue.rgb(500)},
                                              {QStringLiteral("viewer"), MaterialColors::teal.rgb(500)}};
    // An unknown role falls back to grey, by the same exact match as in displayName.
    return QColor::fromRgb(colours.value(role, MaterialColors::grey.rgb(500)));
}

} // namespace WorkspaceRoleLook

namespace WorkspaceLook {

QColor iconColour(qint64 id) {
    // The order fixes which workspace has which colour; moving an entry recolours existing
    // workspaces.
    static const QRgb palette[8] = {MaterialColors::blue.rgb(500),   MaterialColors::green.rgb(500),
                                    MaterialColors::orange.rgb(500), MaterialColors::purple.rgb(500),
                                    MaterialColors::red.rgb(500),    MaterialColors::teal.rgb(500),
                                    MaterialColors::indigo.rgb(500), MaterialColors::pink.rgb(500)};
    // In C++ the remainder takes the sign of the dividend, so -3 % 8 is -3, which would index
    // before the array. Adding 8 gives 5, teal; the second remainder brings ids such as 10 back
    // from 10 to 2, orange.
    const qint64 slot = ((id % 8) + 8) % 8;
    return QColor::fromRgb(palette[slot]);
}

QPixmap iconTile(qint64 id, int size) {
    const qreal ratio = qApp->devicePixelRatio();
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2 a tile of
    // 48 holds 96 x 96 pixels and stays sharp.
    QPixmap tile(QSize(size, size) * ratio);
    tile.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, which would show in the corners outside the rounded
    // square.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QColor background = iconColour(id);
    background.setAlphaF(0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    // Multiplies first, since 28 / 48 alone is 0 in whole numbers. A size of 48 gives a glyph of
    // 28 with an inset of 10; a size of 24 gives 14 and 5.
    const int glyph = size * 28 / 48;
    const int inset = (size - glyph) / 2;
    MaterialIcons::icon("work_outline", iconColour(id), glyph).paint(&p, QRect(inset, inset, glyph, glyph));
    return tile;
}

QString storageText(const QString &storageType) {
    return storageType == QLatin1String("server") ? QStringLiteral("云端") : QStringLiteral("本地");
}

QColor storageColour(const QString &storageType) {
    // Uses the same test as storageText, so that the text and its colour agree.
    return storageType == QLatin1String("server") ? QColor(0xD4, 0xAF, 0x37) : MaterialColors::blue.primary();
}

QColor sharedPillColour() { return MaterialColors::grey.shade(300); }

QLabel *pill(QWidget *parent, const QString &text, const QColor &background, int pixelSize, const QColor &textColour) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(pillStyle(background, pixelSize, textColour));
    // Keeps the pill at the size of its text when a layout has room to spare.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QString pillStyle(const QColor &background, int pixelSize, const QColor &textColour) {
    // name() writes no alpha, so a translucent background comes out opaque here, whereas paintPill
    // keeps it.
    return QStringLiteral("background:%1; color:%2; font-weight:bold; font-size:%3px; border-radius:8px; padding:1px 8px;")
        .arg(background.name(), textColour.name())
        .arg(pixelSize);
}

// The 16 is 8 on each side, matching the padding in pillStyle.
int pillWidth(const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text) + 16; }

int paintPill(QPainter *p, int x, int centreY, const QFont &font, const QString &text, const QColor &background,
              const QColor &textColour) {
    const QFontMetrics fm(font);
    const QRect box(x, centreY - (fm.height() + 4) / 2, pillWidth(font, text), fm.height() + 4);
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(background);
    p->drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    p->setPen(textColour);
    p->setFont(font);
    p->drawText(box, Qt::AlignCenter, text);
    p->restore();
    // QRect::right() is the last column inside the box, so 1 is added. A pill 46 wide at x = 100
    // ends in column 145 and the result is 146, where the next item can start.
    return box.right() + 1;
}

} // namespace WorkspaceLook
