#pragma once

#include "screens/goods_records/goods_list_screen.h"

// The kind table of the goods lists: what sets the sales, returns and purchases lists apart
// (texts, look, record keys, card lines), with their calls bound to repositories of their own.
GoodsListKind goodsListKind(GoodsList kind);

// The real dialog of a goods list: SalesDialog, ReturnsDialog, or PurchaseDialog (which is
// given no customers).
GoodsDialogOpener goodsDialogOf(GoodsList kind);
