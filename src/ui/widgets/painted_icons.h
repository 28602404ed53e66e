#pragma once

#include <QColor>
#include <QIcon>

#include <functional>

class QPainter;

// Small line icons drawn on the spot, so the widgets need no icon files.

namespace PaintedIcons {

// `paint` on a 24 x 24 canvas scaled to `size`, at twice the resolution for sharp edges.
QIcon drawIcon(int size, const std::function<void(QPainter &)> &paint);

QIcon search(const QColor &colour, int size);
QIcon clear(const QColor &colour, int size);
QIcon check(const QColor &colour, int size);
QIcon arrowDropDown(const QColor &colour, int size);
QIcon arrowBack(const QColor &colour, int size);
QIcon person(const QColor &colour, int size);
QIcon lock(const QColor &colour, int size);
QIcon lockOpen(const QColor &colour, int size);
QIcon visibility(const QColor &colour, int size);
QIcon visibilityOff(const QColor &colour, int size);
QIcon server(const QColor &colour, int size);
QIcon home(const QColor &colour, int size);
QIcon helpOutline(const QColor &colour, int size);
QIcon info(const QColor &colour, int size);
QIcon warning(const QColor &colour, int size);
QIcon systemUpdate(const QColor &colour, int size);
QIcon checkCircle(const QColor &colour, int size);
QIcon errorCircle(const QColor &colour, int size);
QIcon megaphone(const QColor &colour, int size);
QIcon hardHat(const QColor &colour, int size);
QIcon lightBulb(const QColor &colour, int size);
QIcon offerTag(const QColor &colour, int size);
QIcon bellOutline(const QColor &colour, int size);
QIcon clockFilled(const QColor &colour, int size);
QIcon sort(const QColor &colour, int size);
QIcon arrowForward(const QColor &colour, int size);
QIcon openInNew(const QColor &colour, int size);
QIcon chevronLeft(const QColor &colour, int size);
QIcon brokenImage(const QColor &colour, int size);
QIcon refresh(const QColor &colour, int size);
// Two overlapping pages (copy to the clipboard).
QIcon contentCopy(const QColor &colour, int size);
// A paper plane pointing right (send).
QIcon send(const QColor &colour, int size);
// The fields and buttons of the record dialogs.
QIcon calculator(const QColor &colour, int size);
QIcon calendar(const QColor &colour, int size);
QIcon inventory(const QColor &colour, int size);
QIcon store(const QColor &colour, int size);
QIcon numbers(const QColor &colour, int size);
QIcon money(const QColor &colour, int size);
QIcon note(const QColor &colour, int size);
// The record detail and audit-entry dialogs.
QIcon addCircle(const QColor &colour, int size);
QIcon edit(const QColor &colour, int size);
QIcon deleteOutline(const QColor &colour, int size);
QIcon restore(const QColor &colour, int size);
QIcon history(const QColor &colour, int size);
QIcon chevronRight(const QColor &colour, int size);
QIcon sync(const QColor &colour, int size);
QIcon syncDisabled(const QColor &colour, int size);
// The presence and notification widgets.
QIcon personAdd(const QColor &colour, int size);
QIcon personRemove(const QColor &colour, int size);
QIcon cloudUpload(const QColor &colour, int size);
QIcon inbox(const QColor &colour, int size);
QIcon doneAll(const QColor &colour, int size);
QIcon phone(const QColor &colour, int size);
QIcon computer(const QColor &colour, int size);
QIcon devices(const QColor &colour, int size);
// The cascade kinds of the audit-log detail dialog.
QIcon people(const QColor &colour, int size);
QIcon business(const QColor &colour, int size);
QIcon deleteSweep(const QColor &colour, int size);
// The home screen's bottom bar, its feature tools and the personal center.
QIcon speed(const QColor &colour, int size);
QIcon gridRounded(const QColor &colour, int size);
QIcon findInPage(const QColor &colour, int size);
QIcon palette(const QColor &colour, int size);
QIcon tune(const QColor &colour, int size);
// The workspace screen's bottom bar and the personal center's pages.
QIcon apps(const QColor &colour, int size);
QIcon barChart(const QColor &colour, int size);
QIcon mail(const QColor &colour, int size);
QIcon globe(const QColor &colour, int size);
QIcon book(const QColor &colour, int size);
QIcon groupAdd(const QColor &colour, int size);
QIcon groupOff(const QColor &colour, int size);
// Workspaces: a briefcase, a folder outline, a cloud, a gear, a door with an arrow out, three
// dots in a column.
QIcon work(const QColor &colour, int size);
QIcon folderOutline(const QColor &colour, int size);
QIcon cloud(const QColor &colour, int size);
QIcon settings(const QColor &colour, int size);
QIcon exitToApp(const QColor &colour, int size);
QIcon moreVert(const QColor &colour, int size);

// Statements: order, layout and grouping toggles, sharing, sections and day groups.
QIcon arrowDownward(const QColor &colour, int size);
QIcon arrowUpward(const QColor &colour, int size);
// Two opposite arrows side by side, up on the left and down on the right.
QIcon swapVert(const QColor &colour, int size);
QIcon viewAgenda(const QColor &colour, int size);
QIcon viewStream(const QColor &colour, int size);
QIcon viewList(const QColor &colour, int size);
QIcon calendarViewDay(const QColor &colour, int size);
QIcon share(const QColor &colour, int size);
QIcon receiptLong(const QColor &colour, int size);
QIcon shoppingCart(const QColor &colour, int size);
QIcon wallet(const QColor &colour, int size);
QIcon keyboardArrowDown(const QColor &colour, int size);
QIcon keyboardArrowUp(const QColor &colour, int size);

// An employee's badge: a card on a clip with a head and shoulders and two lines of text.
QIcon badge(const QColor &colour, int size);

} // namespace PaintedIcons
