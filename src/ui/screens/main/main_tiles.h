#pragma once

// The feature tiles of the workspace screen: three pages of groups of tiles, each tile opening
// a named route; the tiles of record screens carry the entity type key of their unread counts.

#include "styling/material_icon_glyph.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MainTile {
    QString name;
    MaterialIcons::Glyph icon;
    QString route;
};

struct MainTileGroup {
    QString title;
    QList<MainTile> items;
};

// The three pages, in order.
const QList<QList<MainTileGroup>> &mainTilePages();
// The entity type key of a tile's unread count, none for tiles without one.
std::optional<QString> entityTypeForRoute(const QString &route);
// The nine record keys, in the order of the first page.
const QStringList &recordEntityTypes();
