#pragma once

// A walk through every screen of the application as a shop owner sees it: a signed-in user of
// the fake business server whose current workspace (a server one, or a local one) holds a
// realistic shop, the application window at the screen's size, every route opened in turn,
// then the dialogs, pop-ups and drop-down lists that the screens open. After each screen has
// loaded, the visitor is called with the screen's name; it may grab the screen or check it.

#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class FakeBusinessServer;
class QWidget;
class QPixmap;

// A dialog step of the walk, as a sweep sees it.
struct DialogVisit {
    QString name;
    QString route;
    // Confirming this dialog signs the user out: the walk could not go on after it.
    bool confirmEndsTheSession = false;
    // Opens the step's route afresh (as ScreenTour::openRoute), calls `beforeSteps` once the route
    // has loaded, then takes the step's own steps to its dialog: true when they reached it. Its
    // first call is the step's visit.
    std::function<bool(const std::function<void()> &beforeSteps)> reopen;
    // The user's act that writes, for a write made on the route itself (a switch) with no dialog
    // over it; empty: the dialog's main action writes.
    std::function<void()> write;
};

struct TourOptions {
    bool serverWorkspace = true;
    // Records of each kind: a year of them in the gallery, a few in the suite's check.
    int recordsPerKind = 12;
    // Only the screens whose names contain one of these (all when empty).
    QStringList only;
    // One part of the walk, that several processes walk side by side: the screens it would visit
    // (the first start, the routes, then the dialog steps) are dealt out in their order, the n-th
    // to part n modulo `parts`.
    int part = 0;
    int parts = 1;
    // Told the name of a dialog step whose steps did not open it; that step is not visited.
    std::function<void(const QString &name)> notOpened;
    // The visual style (the "app_style" index: 0 material, 1 cupertino, 2 fluent); none: the
    // application's default.
    std::optional<int> style;
    // Walks the routes only, not the dialog steps.
    bool routesOnly = false;
    // Each attempt of a request waits this long for its answer.
    std::chrono::milliseconds attemptTimeout{15000};
    // Called in place of a route's visit with its route ("/sales") and the fake server of the walk
    // (a local workspace's account server): a sweep opens the route itself, with its reads failing
    // or not (ScreenTour::openRoute), as often as it likes. The visitor is not called for it.
    std::function<void(const QString &name, const QString &route, QWidget *window, FakeBusinessServer &server)> afterRoute;
    // Walks the dialog steps only, not the routes.
    bool dialogsOnly = false;
    // Called in place of a dialog step's visit (a step that scripts the server itself aside): a
    // sweep opens the step itself (DialogVisit::reopen), as often as it likes, with its reads or
    // its write failing or not. The visitor is not called for it; a step whose first opening did
    // not reach its dialog is told to `notOpened`.
    std::function<void(const DialogVisit &step, QWidget *window, FakeBusinessServer &server)> afterDialog;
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
    // Opens `route` afresh in the walk's window and waits until everything it started has ended
    // (requests, database jobs, background work), with nothing over it.
    static void openRoute(QWidget *window, const QString &route);
    // Waits until everything the screen started has ended, as after opening a route.
    static void waitUntilSettled();
};
