#pragma once

// How the product records show their three types: 采购 blue with an arrow down, 销售 green
// with an arrow up, 退货 red with two opposite arrows.

#include <QColor>
#include <QIcon>
#include <QString>

namespace ProductRecordLook {

QColor typeColour(const QString &type);
QIcon typeIcon(const QString &type, const QColor &colour, int size);
// "purchase", "sale", "return": the type in object names.
QString typeKey(const QString &type);

} // namespace ProductRecordLook
