#pragma once

// Every read of the books a user meets, at core level: the lists of the nine kinds (and the
// record reports' lists) read whole as the screens read them, then every statement, dealings
// list, records list and report built from them for every party and product, with the texts
// and exports they show their figures in. Whatever the books hold, each must read, and no
// figure may show as no screen shows one: with an exponent, with more decimals than anybody
// types, as no number, or as a zero with a minus.

#include "utils/json_utils.h"

#include <QStringList>

namespace BookReads {

// The failures of every read of the current workspace's books, each naming the list, the
// statement or report and the text it showed; empty when every read holds.
QStringList readEverything(const Clock &clock);

} // namespace BookReads
