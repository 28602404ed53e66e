#pragma once

// A walk through every screen of the application as a shop owner sees it: a signed-in user of
// the fake business server whose current workspace (a server one, or a local one) holds a
// realistic shop, the application window at the screen's size, every route opened in turn,
// then the dialogs, pop-ups and drop-down lists that the screens open. After each screen has
// loaded, the visitor is called with the screen's name; it may grab the screen or check it.

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class QPixmap;

struct TourOptions {
    bool serverWorkspace = true;
    // Records of each kind: a year of them in the gallery, a few in the suite's check.
    int recordsPerKind = 12;
    // Only the screens whose names contain one of these (all when empty).
    QStringList only;
    // Told the name of a dialog step whose steps did not open it; that step is not visited.
    std::function<void(const QString &name)> notOpened;
    // The visual style (the "app_style" index: 0 material, 1 cupertino, 2 fluent); none: the
    // application's default.
    std::optional<int> style;
};

class ScreenTour {
public:
    using Visitor = std::function<void(const QString &name, QWidget *window)>;

    // The names of every screen of the walk in a server workspace (or a local one), in order.
    static QStringList screenNames(bool serverWorkspace = true);
    // Walks the screens; `window` is the application window, shown at the screen's full size.
    // First of all ("first-start"), a window of a first start as it places itself on the screen.
    static void run(const TourOptions &options, const Visitor &visit);
    // The window with every dialog, pop-up and menu over it, as the screen shows them.
    static QPixmap grabScreen(QWidget *window);
};
