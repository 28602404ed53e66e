#pragma once

// How a dealings entry looks: the colour of its kind and its icon (a price tag for a sale, a
// return arrow, a payment card for a receipt or remittance, crossed-out money for a refund, a
// shopping cart for a purchase, an undo arrow for goods sent back to a supplier).

#include "books/statements/dealings.h"

#include <QColor>
#include <QIcon>

namespace DealingsLook {
QColor colour(Dealings::Tone tone);
QIcon icon(Dealings::Icon icon, const QColor &colour, int size);
} // namespace DealingsLook
