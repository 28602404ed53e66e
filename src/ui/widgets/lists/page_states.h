#pragma once

#include <QString>

class QIcon;
class QListView;
class QWidget;

// The parts a list page switches between: a centred spinner ("loadingIndicator") while it
// loads, an empty state ("emptyState": a large grey icon, "emptyTitle" and an optional grey
// "emptyHint"), and a list of painted cards.
QWidget *loadingPage(QWidget *parent);
QWidget *emptyStatePage(QWidget *parent, const QIcon &icon, const QString &title, const QString &hint = {});
// A frameless, transparent list view named `name` that scrolls by pixels, only up and down,
// with no selection: the cards draw their own state.
QListView *cardListView(QWidget *parent, const QString &name);
