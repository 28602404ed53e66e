#pragma once

#include <QColor>
#include <QIcon>

// Small line icons drawn on the spot, so the widgets need no icon files.
namespace PaintedIcons {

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
// The fields and buttons of the record dialogs.
QIcon calculator(const QColor &colour, int size);
QIcon calendar(const QColor &colour, int size);
QIcon inventory(const QColor &colour, int size);
QIcon store(const QColor &colour, int size);
QIcon shoppingCart(const QColor &colour, int size);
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

} // namespace PaintedIcons
