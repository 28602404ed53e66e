/*
 * Maps the type of a product record to its colour, its icon and its key for object names, in three
 * functions that test for a purchase first and a sale second. A type that is neither takes the
 * look of a return, so an unknown type still gets a colour, icon and key.
 */
#include "screens/products/product_record_look.h"

#include "books/product_records.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

namespace ProductRecordLook {

QColor typeColour(const QString &type) {
    if (type == ProductRecords::purchaseType)
        return MaterialColors::blue.primary();
    if (type == ProductRecords::saleType)
        return MaterialColors::green.primary();
    return MaterialColors::red.primary();
}

QIcon typeIcon(const QString &type, const QColor &colour, int size) {
    if (type == ProductRecords::purchaseType)
        return MaterialIcons::icon("arrow_downward", colour, size);
    if (type == ProductRecords::saleType)
        return MaterialIcons::icon("arrow_upward", colour, size);
    return MaterialIcons::icon("swap_vert", colour, size);
}

QString typeKey(const QString &type) {
    if (type == ProductRecords::purchaseType)
        return QStringLiteral("purchase");
    if (type == ProductRecords::saleType)
        return QStringLiteral("sale");
    return QStringLiteral("return");
}

} // namespace ProductRecordLook
