#include "screen_tour.h"

#include "shop_seed.h"

#include "api_seeder.h"
#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"
#include "app/startup.h"
#include "backup/auto_backup_service.h"
#include "backup/workspace_data_file.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "exporting/desktop_save_file_dialog.h"
#include "exporting/open_file_dialog.h"
#include "feedback/snack_bar.h"
#include "notifications/notification_settings_service.h"
#include "notifications/system_notification.h"
#include "notifications/system_notification_service.h"
#include "picture_bytes.h"
#include "screens/backup/backup_card_delegate.h"
#include "screens/dashboard/workspace_dashboard_screen.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "screens/workspaces/workspace_card_model.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "services/server_addresses.h"
#include "services/user_status_service.h"
#include "styling/app_theme_applier.h"
#include "test_support.h"
#include "utils/background_work.h"
#include "views/notifications/notification_list_sheet.h"
#include "views/notifications/notification_markdown_image.h"
#include "views/notifications/system_notification_popup.h"
#include "views/records/record_list_model.h"
#include "widgets/fields/validated_line_field.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A wait of the walk that runs out ends it: what it would draw or check next is not the screen.
void require(bool done, const char *what) {
    if (!done)
        failCase(QStringLiteral("screen tour: %1 did not happen in time").arg(QLatin1String(what)));
}

// Everything a screen started has ended: the server's answers, the database jobs queued before
// a job of ours (the worker runs them in order), the work handed to the thread pool (rows and
// sort keys of a load), and the events they posted. Loads that start further loads take
// another round.
void settle() {
    for (int round = 0; round < 3; ++round) {
        require(waitForNoWorkInFlight(15s), "the screen's requests, database reads and background work ending");
        auto ping = [](Db &) { return 0; };
        await(DatabaseHelper::instance().run(ping));
        require(backgroundThreadPool().waitForDone(15000), "the screen's background work ending");
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The windows over the application window: dialogs, pop-ups and menus.
QList<QWidget *> windowsOver(QWidget *window) {
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !w->inherits("QTipLabel"))
            out << w;
    // Dialogs first, a dialog opened over another one (its parent) after that one, then what
    // pops up over them.
    std::stable_sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
        const auto rank = [](QWidget *w) {
            int depth = 0;
            for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
                ++depth;
            const bool popup = w->windowType() == Qt::Popup || w->inherits("QComboBoxPrivateContainer");
            return std::pair{popup ? 1 : 0, depth};
        };
        return rank(a) < rank(b);
    });
    return out;
}

void closeWindowsOver(QWidget *window) {
    for (int pass = 0; pass < 3; ++pass) {
        const QList<QWidget *> open = windowsOver(window);
        if (open.isEmpty())
            break;
        for (QWidget *w : open) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->hide();
        }
        settle();
    }
    if (SnackBar *bar = SnackBar::current(window))
        bar->dismiss();
}

template <typename T>
T *visibleChild(QWidget *root, const QString &name) {
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Every widget of that name, in every window.
template <typename T>
T *anywhere(const QString &name) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            if (auto *t = qobject_cast<T *>(top))
                return t;
        if (T *w = visibleChild<T>(top, name))
            return w;
    }
    return nullptr;
}

bool click(const QString &name) {
    auto *button = anywhere<QWidget>(name);
    if (!button)
        return false;
    if (auto *b = qobject_cast<QAbstractButton *>(button))
        b->click();
    else
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settle();
    return true;
}

bool openCombo(const QString &name) {
    auto *box = anywhere<QComboBox>(name);
    if (!box)
        return false;
    box->showPopup();
    settle();
    return true;
}

// Opens the first card of the list `name` as its user would from the keyboard: focus, Enter.
bool openFirstCard(QWidget *window, const QString &name) {
    auto *list = visibleChild<QAbstractItemView>(window, name);
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return false;
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    return true;
}

// Clicks the first row of the list `name` where it is drawn.
bool clickFirstRow(QWidget *window, const QString &name) {
    auto *list = visibleChild<QAbstractItemView>(window, name);
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return false;
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    settle();
    return true;
}

// Presses the "详情" button of the dashboard's first card of a server workspace (one with
// members) where it is drawn; without one, of the first card unless `requireMembers`.
bool openServerWorkspaceDetails(QWidget *window, bool requireMembers) {
    auto *dashboard = window->findChild<WorkspaceDashboardScreen *>();
    if (!dashboard || !dashboard->list()->isVisible())
        return false;
    int row = 0;
    while (row < dashboard->model()->rowCount() && dashboard->model()->workspaceAt(row).isLocal())
        ++row;
    if (row == dashboard->model()->rowCount()) {
        // A shop with local workspaces only: their details, which have no members to manage.
        if (requireMembers || row == 0)
            return false;
        row = 0;
    }
    QListView *list = dashboard->list();
    list->scrollTo(dashboard->model()->index(row, 0));
    const QRect item = list->visualRect(dashboard->model()->index(row, 0));
    const QRect details = dashboard->delegate()->partRect(item, WorkspaceCardDelegate::Part::Details);
    if (details.isEmpty())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, details.center());
    settle();
    return true;
}

// Runs the comparison the screen offers (its default sources) and waits for its report, or for
// the snack bar that says why there is none (a sweep fails its reads).
bool runComparison(QWidget *window) {
    auto *run = anywhere<QAbstractButton>(QStringLiteral("runButton"));
    if (!run || !run->isEnabled())
        return false;
    run->click();
    settle();
    const auto report = [] { return anywhere<QWidget>(QStringLiteral("summaryCard")) != nullptr; };
    QTest::qWaitFor([&] { return report() || SnackBar::current(window) != nullptr; }, kPatientWaitMs);
    return report();
}

// Opens the first table section of the comparison report that lists entries, from the keyboard.
bool openFirstReportSection(QWidget *window) {
    for (QWidget *section : window->findChildren<QWidget *>(QStringLiteral("tableSection"))) {
        auto *header = section->findChild<QAbstractButton *>(QStringLiteral("sectionHeader"));
        if (!section->isVisible() || !header)
            continue;
        header->setFocus(Qt::TabFocusReason);
        QTest::keyClick(header, Qt::Key_Space);
        settle();
        if (auto *list = visibleChild<QAbstractItemView>(section, QStringLiteral("entryList"))) {
            // In sight, as Tab brings it.
            for (QWidget *p = section->parentWidget(); p; p = p->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(p)) {
                    area->ensureWidgetVisible(list, 0, 0);
                    area->ensureWidgetVisible(header, 0, 8);
                    break;
                }
            settle();
            return true;
        }
        QTest::keyClick(header, Qt::Key_Space); // no entries: closed again
        settle();
    }
    return false;
}

// The file the user picks in the import's open-file dialog: an export of the current workspace,
// made by another user of another workspace, so the import dialog shows its warnings too.
class GalleryImportFile : public OpenFileDialog {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *, QString, QStringList) override {
        const Json data = co_await WorkspaceDataFile::gatherData();
        const Json header = WorkspaceDataFile::exportInfo({QStringLiteral("李会计"), QStringLiteral("城东门店"), WorkspaceKey::local(1)},
                                                          std::chrono::system_clock::now());
        co_return PickedFile{QStringLiteral("李会计_城东门店数据.json"),
                             WorkspaceDataFile::encode("exportInfo", header, data), std::nullopt};
    }
};

// A dialog of the walk: opened over a route by a few steps of the user's.
struct DialogStep {
    QByteArray name;
    const char *route;
    std::function<bool(QWidget *window)> open;
    // A step that scripts the fake server's answers: `arrange` before its route opens, then
    // `openOnServer` in place of `open`. Walked in a server workspace only; what it scripted
    // ends with it, so the steps after it meet the server as it was.
    std::function<void(FakeBusinessServer &server)> arrange = {};
    std::function<bool(QWidget *window, FakeBusinessServer &server)> openOnServer = {};
    // What only a server workspace has (members, their devices).
    bool needsServerWorkspace = false;
    // Confirming the dialog signs the user out.
    bool confirmEndsTheSession = false;
    // A write made on the route itself, a switch say: `open` reaches its control, and this is
    // the user's act that writes. No dialog shows, so no gallery pictures the step: only a
    // sweep (`TourOptions::afterDialog`) walks it.
    std::function<void(QWidget *window)> write = {};
    bool scriptsTheServer() const { return arrange || openOnServer; }
    bool walkedIn(bool serverWorkspace) const { return serverWorkspace || !(scriptsTheServer() || needsServerWorkspace); }
};

// Drags the list down from its top and lets go: a pull-to-refresh.
void pullDown(QAbstractItemView *list) {
    QWidget *viewport = list->viewport();
    const auto send = [viewport](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(40, 140), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(40, 140), Qt::LeftButton, Qt::NoButton);
}

// The failure face of a list whose first load failed: its reason and "重试".
bool showsLoadFailure(QWidget *window) {
    auto *failed = visibleChild<QWidget>(window, QStringLiteral("loadFailedState"));
    return failed && visibleChild<QWidget>(failed, QStringLiteral("retryButton"));
}

// The server's own failure for every read of `path` until the step ends (a read is tried twice).
void failReads(FakeBusinessServer &server, const QString &path) {
    server.script("GET", path, FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
}

SystemNotification gallerySystemNotification() { return SystemNotification::fromJson(ShopSeed::systemNotificationJson()); }

QList<DialogStep> dialogSteps() {
    QList<DialogStep> steps;
    for (const auto &[route, name] : {std::pair{"/sales", "sales-dialog"},
                                      {"/purchases", "purchase-dialog"},
                                      {"/returns", "returns-dialog"},
                                      {"/income", "income-dialog"},
                                      {"/remittance", "remittance-dialog"},
                                      {"/products", "product-dialog"},
                                      {"/customers", "customer-dialog"},
                                      {"/suppliers", "supplier-dialog"},
                                      {"/employees", "employee-dialog"}})
        steps.append({name, route, [](QWidget *) { return click(QStringLiteral("addButton")); }});
    steps.append({"income-dialog-handler-list", "/income", [](QWidget *) {
                      return click(QStringLiteral("addButton")) && openCombo(QStringLiteral("employeePicker"));
                  }});
    steps.append({"income-dialog-payment-list", "/income", [](QWidget *) {
                      return click(QStringLiteral("addButton")) && openCombo(QStringLiteral("paymentPicker"));
                  }});
    // The open lists of every record dialog: its drop-down boxes and its searchable pickers.
    for (const auto &[route, name, picker, drop] :
         {std::tuple{"/sales", "sales-dialog-product-list", "productPicker", false},
          {"/sales", "sales-dialog-customer-list", "customerPicker", false},
          {"/purchases", "purchase-dialog-supplier-list", "supplierPicker", false},
          {"/purchases", "purchase-dialog-product-list", "productPicker", false},
          {"/returns", "returns-dialog-product-list", "productPicker", false},
          {"/remittance", "remittance-dialog-handler-list", "employeePicker", true},
          {"/remittance", "remittance-dialog-payment-list", "paymentPicker", true},
          {"/products", "product-dialog-supplier-list", "supplierBox", true},
          {"/products", "product-dialog-unit-list", "unitBox", true}}) {
        steps.append({name, route, [picker = QString::fromLatin1(picker), drop = drop](QWidget *) {
                          if (!click(QStringLiteral("addButton")))
                              return false;
                          return drop ? openCombo(picker) : click(picker);
                      }});
    }
    steps.append({"system-notification-popup", "/home", [](QWidget *window) {
                      SystemNotificationPopup::showNotificationQueue(window, {gallerySystemNotification()});
                      settle();
                      return true;
                  }});
    // A notice's pictures as they end: one shown, one past the pixel bound ("图片过大") and one
    // that could not be loaded ("图片加载失败").
    steps.append({"system-notification-popup-pictures", "/home", {},
                  [](FakeBusinessServer &server) {
                      QImage picture(640, 360, QImage::Format_RGB32);
                      QPainter painter(&picture);
                      QLinearGradient ground(0, 0, 640, 360);
                      ground.setColorAt(0, QColor(0x43, 0xA0, 0x47));
                      ground.setColorAt(1, QColor(0x1E, 0x88, 0xE5));
                      painter.fillRect(picture.rect(), ground);
                      painter.end();
                      QByteArray bytes;
                      QBuffer buffer(&bytes);
                      buffer.open(QIODevice::WriteOnly);
                      picture.save(&buffer, "PNG");
                      server.script("GET", QStringLiteral("/uploads/gallery-shown.png"), FakeReply::raw(200, bytes, "image/png"), -1);
                      server.script("GET", QStringLiteral("/uploads/gallery-huge.png"),
                                    FakeReply::raw(200, pngHeaderOnly(100000, 100000), "image/png"), -1);
                      server.script("GET", QStringLiteral("/uploads/gallery-missing.png"), FakeReply::raw(404, "no", "text/plain"), -1);
                  },
                  [](QWidget *window, FakeBusinessServer &) {
                      SystemNotification n = gallerySystemNotification();
                      n.id = 902;
                      n.content = QStringLiteral("新版本的界面如下：\n\n![](/uploads/gallery-shown.png)\n\n"
                                                 "![](/uploads/gallery-huge.png)\n\n![](/uploads/gallery-missing.png)");
                      SystemNotificationPopup::showNotificationQueue(window, {n});
                      const bool ended = QTest::qWaitFor([] {
                          // A pop-up is a window of its own and a child of the main one: found twice.
                          QSet<_NotificationMarkdownImage *> images;
                          for (QWidget *top : QApplication::topLevelWidgets())
                              for (auto *image : top->findChildren<_NotificationMarkdownImage *>())
                                  images.insert(image);
                          return images.size() == 3 && std::all_of(images.begin(), images.end(), [](auto *i) {
                                     return i->state() != _NotificationMarkdownImage::State::loading;
                                 });
                      }, 10000);
                      settle(); // the pop-up takes the pictures' heights
                      return ended;
                  }});
    steps.append({"system-notification-detail", "/system_notifications", [](QWidget *window) {
                      auto *list = visibleChild<QAbstractItemView>(window, QStringLiteral("notificationList"));
                      if (!list || list->model()->rowCount() == 0)
                          return false;
                      const QRect row = list->visualRect(list->model()->index(0, 0));
                      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                      settle();
                      return true;
                  }});
    steps.append({"notification-sheet", "/home", [](QWidget *window) {
                      showNotificationListSheet(window, {}, ApiService::instance().getWorkspaceId().value_or(0));
                      settle();
                      return true;
                  }});
    steps.append({"online-devices-dialog", "/personal-center", [](QWidget *) {
                      return click(QStringLiteral("onlineUsersBadge"));
                  }});
    steps.append({"save-file-dialog", "/sales", [](QWidget *window) {
                      static DesktopSaveFileDialog files;
                      files.chooseSavePath(window, QStringLiteral("导出销售记录"), QStringLiteral("销售记录.csv"),
                                           {QStringLiteral("csv")});
                      settle();
                      return true;
                  }});
    steps.append({"text-field-menu", "/sales", [](QWidget *window) {
                      auto *field = visibleChild<QLineEdit>(window, QString());
                      if (!field)
                          return false;
                      QMenu *menu = field->createStandardContextMenu();
                      menu->setAttribute(Qt::WA_DeleteOnClose);
                      menu->popup(field->mapToGlobal(field->rect().center()));
                      settle();
                      return true;
                  }});
    steps.append({"audit-log-filter", "/audit-logs", [](QWidget *) { return click(QStringLiteral("filterButton")); }});
    steps.append({"audit-log-detail", "/audit-logs",
                  [](QWidget *window) { return clickFirstRow(window, QStringLiteral("logList")); }});
    steps.append({"register-tab", "/", [](QWidget *) { return click(QStringLiteral("registerModeButton")); }});
    for (const auto &[route, name] : {std::pair{"/sales_report", "sales-report"},
                                      {"/purchase_report", "purchase-report"},
                                      {"/returns_report", "returns-report"},
                                      {"/total_sales_report", "total-sales-report"}}) {
        steps.append({QByteArray(name) + "-table-view", route,
                      [](QWidget *) { return click(QStringLiteral("tableViewButton")); }});
        steps.append({QByteArray(name) + "-filter-sheet", route,
                      [](QWidget *) { return click(QStringLiteral("moreOptionsButton")); }});
    }
    for (const auto &[route, name, list] : {std::tuple{"/sales", "sale-detail", "recordList"},
                                            {"/income", "income-detail", "recordList"},
                                            {"/customers", "customer-detail", "customerList"},
                                            {"/suppliers", "supplier-detail", "supplierList"},
                                            {"/products", "product-detail", "productList"}})
        steps.append({name, route, [list = QString::fromLatin1(list)](QWidget *window) { return openFirstCard(window, list); }});
    // The records screens, from the detail dialog's records action.
    for (const auto &[route, name, list, action] :
         {std::tuple{"/customers", "customer-records", "customerList", "销售记录"},
          {"/suppliers", "supplier-records", "supplierList", "采购记录"},
          {"/employees", "employee-records", "employeeList", "经办记录"}})
        steps.append({name, route,
                      [list = QString::fromLatin1(list), action = QString::fromUtf8(action)](QWidget *window) {
                          if (!openFirstCard(window, list))
                              return false;
                          for (QWidget *top : QApplication::topLevelWidgets())
                              for (auto *button : top->findChildren<QAbstractButton *>())
                                  if (button->isVisible() && button->accessibleName() == action) {
                                      button->click();
                                      settle();
                                      return true;
                                  }
                          return false;
                      }});
    // The edit form of each list's first record (F2), and the question before deleting it
    // (Delete, in the list's delete mode where it has one).
    for (const auto &[route, kind, list] : {std::tuple{"/sales", "sale", "recordList"},
                                            {"/purchases", "purchase", "recordList"},
                                            {"/returns", "return", "recordList"},
                                            {"/income", "income", "recordList"},
                                            {"/remittance", "remittance", "recordList"},
                                            {"/products", "product", "productList"},
                                            {"/customers", "customer", "customerList"},
                                            {"/suppliers", "supplier", "supplierList"},
                                            {"/employees", "employee", "employeeList"}}) {
        const auto pressOnFirst = [list = QString::fromLatin1(list)](QWidget *window, Qt::Key key) {
            if (key == Qt::Key_Delete && anywhere<QWidget>(QStringLiteral("deleteModeButton")) &&
                !click(QStringLiteral("deleteModeButton")))
                return false;
            auto *view = visibleChild<QAbstractItemView>(window, list);
            if (!view || !view->model() || view->model()->rowCount() == 0)
                return false;
            view->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(view->model()->index(0, 0));
            QTest::keyClick(view, key);
            settle();
            return !windowsOver(window).isEmpty();
        };
        steps.append({QByteArray(kind) + "-edit-dialog", route,
                      [pressOnFirst](QWidget *window) { return pressOnFirst(window, Qt::Key_F2); }});
        steps.append({QByteArray(kind) + "-delete-confirmation", route,
                      [pressOnFirst](QWidget *window) { return pressOnFirst(window, Qt::Key_Delete); }});
    }
    // The statements, from the detail dialog's first action ("对账单"); over a statement, the date
    // range picker of its date bar.
    for (const auto &[route, name, list] : {std::tuple{"/customers", "customer-statement", "customerList"},
                                            {"/suppliers", "supplier-statement", "supplierList"}}) {
        const auto openStatement = [list = QString::fromLatin1(list)](QWidget *window) {
            return openFirstCard(window, list) && click(QStringLiteral("actionButton"));
        };
        steps.append({name, route, openStatement});
        steps.append({QByteArray(name) + "-date-range-picker", route, [openStatement](QWidget *window) {
                          return openStatement(window) && click(QStringLiteral("dateRangeBox"));
                      }});
        steps.append({QByteArray(name) + "-export-sheet", route, [openStatement](QWidget *window) {
                          return openStatement(window) && click(QStringLiteral("exportButton"));
                      }});
    }
    steps.append({"sales-dialog-date-picker", "/sales", [](QWidget *) {
                      return click(QStringLiteral("addButton")) && click(QStringLiteral("dateField"));
                  }});
    // The workspace screen scrolled by a row and a half, where it scrolls: the rows pass beneath
    // the members chip.
    DialogStep scrolled{"main-scrolled", "/main", [](QWidget *window) {
                            auto *pages = visibleChild<QStackedWidget>(window, QStringLiteral("mainPages"));
                            auto *page = pages ? qobject_cast<QScrollArea *>(pages->currentWidget()) : nullptr;
                            if (!page)
                                return false;
                            // A screen tall enough for every row has nothing to scroll: it shows
                            // as it is.
                            page->verticalScrollBar()->setValue(qMin(80, page->verticalScrollBar()->maximum()));
                            settle();
                            return true;
                        }};
    scrolled.needsServerWorkspace = true;
    steps.append(scrolled);
    steps.append({"workspace-detail", "/workspace-dashboard",
                  [](QWidget *window) { return openServerWorkspaceDetails(window, false); }});
    // The workspace's own edit form and its deletion, which asks for the password.
    DialogStep editWorkspace{"workspace-edit-dialog", "/workspace-dashboard", [](QWidget *window) {
                                 return openServerWorkspaceDetails(window, true) && click(QStringLiteral("editButton")) &&
                                        anywhere<QWidget>(QStringLiteral("editWorkspaceDialog")) != nullptr;
                             }};
    editWorkspace.needsServerWorkspace = true;
    steps.append(editWorkspace);
    DialogStep deleteWorkspace{"workspace-delete-confirmation", "/workspace-dashboard", [](QWidget *window) {
                                   if (!openServerWorkspaceDetails(window, true))
                                       return false;
                                   auto *screen = anywhere<QWidget>(QStringLiteral("workspaceDetailScreen"));
                                   auto *remove = screen ? screen->findChild<QAction *>(QStringLiteral("delete")) : nullptr;
                                   if (!remove)
                                       return false;
                                   remove->trigger();
                                   settle();
                                   return anywhere<QWidget>(QStringLiteral("passwordConfirmDialog")) != nullptr;
                               }};
    deleteWorkspace.needsServerWorkspace = true;
    steps.append(deleteWorkspace);
    DialogStep members{"workspace-members", "/workspace-dashboard", [](QWidget *window) {
                           return openServerWorkspaceDetails(window, true) && click(QStringLiteral("manageMembersButton"));
                       }};
    members.needsServerWorkspace = true;
    steps.append(members);
    DialogStep invite{"workspace-member-invite-dialog", "/workspace-dashboard", [](QWidget *window) {
                          return openServerWorkspaceDetails(window, true) && click(QStringLiteral("manageMembersButton")) &&
                                 click(QStringLiteral("inviteButton")) && anywhere<QWidget>(QStringLiteral("inviteDialog")) != nullptr;
                      }};
    invite.needsServerWorkspace = true;
    steps.append(invite);
    // The comparison of the current workspace with itself: the report, a table's section
    // opened, and an entry's details.
    steps.append({"data-compare-report", "/data_compare", [](QWidget *window) { return runComparison(window); }});
    // The sections and entries: against the second workspace, which a server user has here.
    DialogStep section{"data-compare-report-section", "/data_compare",
                       [](QWidget *window) { return runComparison(window) && openFirstReportSection(window); }};
    section.needsServerWorkspace = true;
    steps.append(section);
    DialogStep entry{"data-compare-entry-detail", "/data_compare", [](QWidget *window) {
                         return runComparison(window) && openFirstReportSection(window) &&
                                openFirstCard(window, QStringLiteral("entryList"));
                     }};
    entry.needsServerWorkspace = true;
    steps.append(entry);
    steps.append({"data-import-dialog", "/workspace-data-management", [](QWidget *) {
                      OpenFileDialog::setForTests(std::make_shared<GalleryImportFile>());
                      const bool opened = click(QStringLiteral("importEntry"));
                      OpenFileDialog::resetForTests();
                      return opened && anywhere<QWidget>(QStringLiteral("importConfirmDialog")) != nullptr;
                  }});
    // Loads that fail and a save on its way: what the lists say instead of an empty book.
    steps.append({"sales-first-load-failed", "/sales", {},
                  [](FakeBusinessServer &server) { failReads(server, QStringLiteral("/api/sales")); },
                  [](QWidget *window, FakeBusinessServer &) { return showsLoadFailure(window); }});
    for (const auto &[route, name] : {std::pair{"/sales", "sales-reload-failed"},
                                      {"/total_sales_report", "total-sales-report-reload-failed"}})
        steps.append({name, route, {}, {}, [](QWidget *window, FakeBusinessServer &server) {
                          auto *list = visibleChild<QAbstractItemView>(window, QStringLiteral("recordList"));
                          if (!list || list->model()->rowCount() == 0)
                              return false;
                          failReads(server, QStringLiteral("/api/sales"));
                          pullDown(list);
                          settle();
                          return visibleChild<QWidget>(window, QStringLiteral("loadFailureBar")) != nullptr;
                      }});
    // The first sale's edit saved as it is, answered late with a refusal: the picture is taken
    // while the answer is on its way, and the refusal leaves the sale as it was.
    steps.append({"sale-dialog-saving", "/sales", {}, {}, [](QWidget *window, FakeBusinessServer &server) {
                      auto *list = visibleChild<QAbstractItemView>(window, QStringLiteral("recordList"));
                      if (!list || list->model()->rowCount() == 0)
                          return false;
                      const QModelIndex first = list->model()->index(0, 0);
                      FakeReply late = FakeReply::error(500, QStringLiteral("服务器内部错误"));
                      late.delayMs = 6000;
                      server.script("PUT", QStringLiteral("/api/sales/%1").arg(first.data(RecordListModel::IdRole).toLongLong()), late);
                      list->setFocus(Qt::TabFocusReason);
                      list->setCurrentIndex(first);
                      QTest::keyClick(list, Qt::Key_F2);
                      settle();
                      auto *save = anywhere<QAbstractButton>(QStringLiteral("saveButton"));
                      if (!save)
                          return false;
                      save->click();
                      // Not settled: that would wait for the answer.
                      auto *count = visibleChild<QLabel>(window, QStringLiteral("recordCount"));
                      const bool saving = count && QTest::qWaitFor([save, count] {
                                              return save->text() == QStringLiteral("保存中...") &&
                                                     count->text() == QStringLiteral("正在保存...");
                                          }, 2000);
                      // The layouts the new texts asked for, as the next frame would have them.
                      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                      QCoreApplication::processEvents();
                      return saving;
                  }});
    // A statement whose reload failed: its rows and figures under the line that says why.
    steps.append({"customer-statement-reload-failed", "/customers", {}, {}, [](QWidget *window, FakeBusinessServer &server) {
                      if (!openFirstCard(window, QStringLiteral("customerList")) || !click(QStringLiteral("actionButton")))
                          return false;
                      failReads(server, QStringLiteral("/api/sales"));
                      if (!click(QStringLiteral("sortOrderButton")))
                          return false;
                      return visibleChild<QWidget>(window, QStringLiteral("loadFailureBar")) != nullptr;
                  }});
    steps.append({"products-first-load-failed", "/products", {},
                  [](FakeBusinessServer &server) { failReads(server, QStringLiteral("/api/products")); },
                  [](QWidget *window, FakeBusinessServer &) { return showsLoadFailure(window); }});
    steps.append({"data-compare-server-list-failed", "/data_compare", {},
                  [](FakeBusinessServer &server) { failReads(server, QStringLiteral("/api/workspaces")); },
                  [](QWidget *window, FakeBusinessServer &) {
                      return visibleChild<QWidget>(window, QStringLiteral("loadFailureBar")) != nullptr;
                  }});
    // Settings, the user's record, the header's counts and the assistant's snapshot that could
    // not be read: the reason and "重试", never defaults or counts of 0 shown as the stored ones.
    struct FailedRead {
        const char *name, *route, *path, *failureLine;
    };
    for (const FailedRead &read : {FailedRead{"account-settings-read-failed", "/account-settings", "/api/settings", "loadFailureBar"},
                                   {"model-settings-read-failed", "/model_settings", "/api/auth/me", "loadFailureBar"},
                                   {"personal-center-read-failed", "/personal-center", "/api/users/online", "loadFailureBar"},
                                   {"data-assistant-snapshot-failed", "/data_assistant", "/api/products", "loadFailureBar"},
                                   {"main-counts-read-failed", "/main", "/api/notifications/count-by-type", "workspaceRetryBar"}})
        steps.append({read.name, read.route, {},
                      [read](FakeBusinessServer &server) { failReads(server, QString::fromLatin1(read.path)); },
                      [read](QWidget *window, FakeBusinessServer &) {
                          return QTest::qWaitFor([&] {
                              return visibleChild<QWidget>(window, QString::fromLatin1(read.failureLine)) != nullptr;
                          }, 10000);
                      }});
    steps.append({"help-html-page", "/help", {},
                  [](FakeBusinessServer &server) {
                      server.script("GET", QStringLiteral("/api/help"),
                                    FakeReply::raw(200, "<!DOCTYPE html><html><body><h1>维护中</h1></body></html>", "text/html"), -1);
                  },
                  [](QWidget *window, FakeBusinessServer &) {
                      return QTest::qWaitFor([&] { return visibleChild<QWidget>(window, QStringLiteral("retryButton")) != nullptr; },
                                             10000);
                  }});
    // The settings saved by a switch on their screen, as the user turns it.
    for (const auto &[name, route, control] :
         {std::tuple{"account-settings-invite-switch", "/account-settings", "inviteSwitch"},
          {"settings-presence-switch", "/settings", "showOnlineDevicesSwitch"},
          {"personalization-notification-switch", "/personal-center", "notifyWorkspaceUpdatesSwitch"}}) {
        DialogStep turn{name, route, [route, control](QWidget *) {
                            // The personalization page opens from the personal center.
                            if (QLatin1String(route) == QLatin1String("/personal-center") && !click(QStringLiteral("quickAction_个性")))
                                return false;
                            auto *toggle = anywhere<QAbstractButton>(QString::fromLatin1(control));
                            return toggle && toggle->isEnabled();
                        }};
        turn.write = [control](QWidget *) {
            if (auto *toggle = anywhere<QAbstractButton>(QString::fromLatin1(control)))
                toggle->click();
            settle();
        };
        steps.append(turn);
    }
    // The assistant's model, another one chosen from the keyboard.
    DialogStep model{"model-settings-model-choice", "/model_settings", [](QWidget *) {
                         auto *box = anywhere<QComboBox>(QStringLiteral("modelDropdown"));
                         return box && box->isEnabled() && box->count() > 1;
                     }};
    model.write = [](QWidget *) {
        if (auto *box = anywhere<QComboBox>(QStringLiteral("modelDropdown"))) {
            box->setFocus();
            QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
        }
        settle();
    };
    steps.append(model);
    // The password change of the account page, filled in and sent.
    DialogStep password{"account-settings-password-change", "/account-settings", [](QWidget *) {
                            return anywhere<QAbstractButton>(QStringLiteral("updatePasswordButton")) != nullptr;
                        }};
    password.write = [](QWidget *) {
        for (const auto &[field, text] : {std::pair{"currentPassword", "secret123"}, {"newPassword", "Newsecret456"},
                                          {"confirmPassword", "Newsecret456"}})
            if (auto *edit = anywhere<ValidatedLineField>(QString::fromLatin1(field)))
                QTest::keyClicks(edit->lineEdit(), QString::fromLatin1(text));
        click(QStringLiteral("updatePasswordButton"));
    };
    steps.append(password);
    // Questions that end in an action and "取消".
    DialogStep logout{"logout-confirmation", "/account-settings", [](QWidget *) { return click(QStringLiteral("logoutButton")); }};
    logout.confirmEndsTheSession = true;
    steps.append(logout);
    steps.append({"workspace-create-dialog", "/workspace-dashboard",
                  [](QWidget *) { return click(QStringLiteral("createButton")); }});
    steps.append({"personalization", "/personal-center", [](QWidget *) { return click(QStringLiteral("quickAction_个性")); }});
    // The end of the conversation: the long answer and the last, short one.
    steps.append({"data-assistant-last-answer", "/data_assistant", [](QWidget *window) {
                      auto *screen = window->findChild<DataAssistantScreen *>();
                      auto *list = screen ? visibleChild<QListView>(screen, QStringLiteral("messageList")) : nullptr;
                      if (!list || list->model()->rowCount() == 0)
                          return false;
                      const int last = list->model()->rowCount() - 1;
                      list->scrollToBottom();
                      require(QTest::qWaitFor([&] { return screen->bubbleAt(last) != nullptr && screen->bubblesLaidOut(); },
                                              kPatientWaitMs),
                              "the conversation's last bubble");
                      settle();
                      return true;
                  }});
    // The backup list with backups in it, the question before restoring one and its result: last
    // of all, since the restore writes the books over with the backup's (the same books).
    const auto openBackups = [](QWidget *window) {
        for (int i = 0; i < 2; ++i)
            await(AutoBackupService::instance().performBackup());
        ScreenTour::openRoute(window, QStringLiteral("/auto_backup_list"));
        auto *list = visibleChild<QListView>(window, QStringLiteral("backupList"));
        return list && list->model()->rowCount() > 1 ? list : nullptr;
    };
    const auto askRestore = [openBackups](QWidget *window) {
        QListView *list = openBackups(window);
        auto *cards = list ? qobject_cast<CardButtonsDelegate *>(list->itemDelegate()) : nullptr;
        if (!cards)
            return false;
        // The first card's "恢复" (the list starts with its day's heading).
        bool pressed = false;
        for (int row = 0; row < list->model()->rowCount() && !pressed; ++row)
            pressed = cards->pressButton(list->model()->index(row, 0), BackupCardDelegate::restoreButton);
        settle();
        return pressed && anywhere<QWidget>(QStringLiteral("confirmDialog")) != nullptr;
    };
    steps.append({"auto-backup-list-with-backups", "/auto_backup_list",
                  [openBackups](QWidget *window) { return openBackups(window) != nullptr; }});
    steps.append({"auto-backup-restore-question", "/auto_backup_list", askRestore});
    steps.append({"auto-backup-restore-done", "/auto_backup_list", [askRestore](QWidget *window) {
                      if (!askRestore(window) || !click(QStringLiteral("confirmButton")))
                          return false;
                      require(QTest::qWaitFor([] { return anywhere<QWidget>(QStringLiteral("restoreDoneDialog")) != nullptr; },
                                              kPatientWaitMs),
                              "the restore's result");
                      settle();
                      return true;
                  }});
    return steps;
}

const QStringList &routeNames() {
    static const QStringList names = [] {
        QStringList out = RouteTable::application().names();
        // The first page of a signed-out start.
        out.removeAll(QStringLiteral("/"));
        out.prepend(QStringLiteral("/"));
        return out;
    }();
    return names;
}

QString routeScreenName(const QString &route) {
    if (route == QLatin1String("/"))
        return QStringLiteral("login");
    QString name = route.mid(1);
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

// The sign-in screen as a signed-out start shows it: the token put aside while it is on screen
// (with it, the screen signs in by itself and moves on, now that the tour's server answers).
class SignedOutWhileShown {
public:
    explicit SignedOutWhileShown(bool signedOut) : _token(signedOut ? ApiService::instance().getToken() : std::nullopt) {
        if (_token)
            ApiService::instance().clearToken();
    }
    ~SignedOutWhileShown() {
        if (_token)
            ApiService::instance().setToken(*_token);
    }

private:
    std::optional<QString> _token;
};

bool wanted(const TourOptions &options, const QString &name) {
    if (options.only.isEmpty())
        return true;
    for (const QString &part : options.only)
        if (name.contains(part))
            return true;
    return false;
}

} // namespace

QStringList ScreenTour::screenNames(bool serverWorkspace) {
    QStringList out{QStringLiteral("first-start"), QStringLiteral("first-start-guide")};
    for (const QString &route : routeNames())
        out << routeScreenName(route);
    for (const DialogStep &step : dialogSteps())
        if (step.walkedIn(serverWorkspace) && !step.write)
            out << QString::fromLatin1(step.name);
    return out;
}

void ScreenTour::openRoute(QWidget *window, const QString &route) {
    auto *main = qobject_cast<MainWindow *>(window);
    Navigator *navigator = main && main->pages()->currentWidget() ? Navigator::of(main->pages()->currentWidget()) : nullptr;
    if (!navigator)
        failCase(QStringLiteral("screen tour: no navigator to open %1").arg(route));
    closeWindowsOver(window);
    navigator->pushNamedAndRemoveAll(route);
    settle();
    closeWindowsOver(window);
}

void ScreenTour::waitUntilSettled() { settle(); }

QPixmap ScreenTour::grabScreen(QWidget *window) {
    QPixmap out(window->size());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, window->grab());
    const QPoint origin = window->geometry().topLeft();
    for (QWidget *w : windowsOver(window))
        painter.drawPixmap(w->geometry().topLeft() - origin, w->grab());
    return out;
}

void ScreenTour::run(const TourOptions &options, const Visitor &visit) {
    const StorageMode mode = options.serverWorkspace ? StorageMode::Server : StorageMode::Local;
    // The shop is seeded into the fake's store (fixed ids, help texts, conversations): a fake of
    // the tour's own also while the suite runs against another business server.
    auto ws = std::make_unique<DualModeWorkspace>(mode, QStringLiteral("张老板"), TestServer::OwnFake);
    // Requests wait for their answer longer than in the suite's cases: a step pictures a save
    // whose answer comes seconds late, and that answer must not become a time-out first.
    ws->useTimeouts(fastTimeouts(options.attemptTimeout));
    ShopSeed shop(*ws, options.recordsPerKind);
    // A second workspace of the user's, "新店", empty: the comparison sets the shop against it.
    if (options.serverWorkspace) {
        const qint64 other = ws->addOtherWorkspace();
        ApiSeeder(shop.server().baseUrl(), ApiService::instance().getToken().value_or(QString()))
            .put(QStringLiteral("/api/workspaces/%1").arg(other), Json{{"name", "新店"}});
    }
    SnackBar::setDurationScaleForTests(100.0);
    // As in use: the server counts a member online for a minute after a heartbeat, so the walk's
    // minutes need heartbeats (and polls of who is online) well within it.
    UserStatusService::resetForTests({30s, 30s});
    SystemNotificationService::resetForTests();
    // Made afresh with the walk's server client: a walk before this one in the same process
    // left one that holds the client it dropped.
    NotificationSettingsService::resetForTests();
    SystemNotificationPopup::reset();

    if (options.style)
        Preferences::instance().setInt(QStringLiteral("app_style"), *options.style);
    // The sign-in screen probes the address in use: the tour's server, which is up.
    ServerAddresses::setInUse(shop.server().baseUrl());
    await(AppStyleService::instance().initialize());
    // Whether the next screen the walk would visit falls in its part.
    int dealt = 0;
    const auto mine = [&dealt, &options] { return dealt++ % std::max(options.parts, 1) == options.part; };
    if ((wanted(options, QStringLiteral("first-start")) || wanted(options, QStringLiteral("first-start-guide"))) && mine()) {
        // Nothing remembered: the window takes its first place and size on this screen, and its
        // sign-in screen knows no server yet.
        Preferences::instance().remove(QStringLiteral("window_geometry"));
        std::vector<std::pair<QString, std::optional<QString>>> addresses;
        for (const char *key : {"server_url", "https_url", "lan_url"}) {
            addresses.emplace_back(QString::fromLatin1(key), Preferences::instance().getString(QString::fromLatin1(key)));
            Preferences::instance().remove(QString::fromLatin1(key));
        }
        const SignedOutWhileShown signedOut(true);
        auto first = Startup::createApplicationWindow();
        first->placeOnScreen();
        first->show();
        require(QTest::qWaitForWindowExposed(first.get()), "the first start's window showing");
        settle();
        if (wanted(options, QStringLiteral("first-start")))
            visit(QStringLiteral("first-start"), first.get());
        // With no server answering, the sign-in screen opens its guide a moment later.
        if (wanted(options, QStringLiteral("first-start-guide"))) {
            if (QTest::qWaitFor([] { return anywhere<QWidget>(QStringLiteral("connectionFailedDialog")) != nullptr; }, kPatientWaitMs)) {
                settle();
                visit(QStringLiteral("first-start-guide"), first.get());
            } else {
                qWarning().noquote() << QStringLiteral("gallery: first-start-guide could not be opened");
                if (options.notOpened)
                    options.notOpened(QStringLiteral("first-start-guide"));
            }
        }
        closeWindowsOver(first.get());
        first.reset();
        require(waitForNoWorkInFlight(15s), "the first start's window's work ending");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &[key, value] : addresses)
            if (value)
                Preferences::instance().setString(key, *value);
    }
    auto window = Startup::createApplicationWindow();
    QScreen *screen = QGuiApplication::primaryScreen();
    window->setGeometry(screen->availableGeometry());
    auto *navigator = Navigator::of(window->pages()->currentWidget());
    window->show();
    require(QTest::qWaitForWindowExposed(window.get()), "the window showing");
    // The whole screen, frame included: the frame's margins are known once the window shows.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    window->setGeometry(screen->availableGeometry().marginsRemoved(
        QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                 frame.bottom() - client.bottom())));
    settle();

    for (const QString &route : routeNames()) {
        const QString name = routeScreenName(route);
        if (options.dialogsOnly || !wanted(options, name) || !mine())
            continue;
        const SignedOutWhileShown signedOut(route == QLatin1String("/"));
        // A sweep opens the route itself, as often as it likes: its first opening is the visit.
        if (options.afterRoute) {
            options.afterRoute(name, route, window.get(), shop.server());
            continue;
        }
        navigator->pushNamedAndRemoveAll(route);
        settle();
        closeWindowsOver(window.get());
        visit(name, window.get());
    }
    // A step that did not reach its dialog fails: the screen beneath is not that dialog.
    const auto tellNotOpened = [&options](const QString &name) {
        qWarning().noquote() << QStringLiteral("gallery: %1 could not be opened").arg(name);
        if (options.notOpened)
            options.notOpened(name);
    };
    for (const DialogStep &step : dialogSteps()) {
        if (options.routesOnly)
            break;
        const QString name = QString::fromLatin1(step.name);
        if (!wanted(options, name) || !step.walkedIn(options.serverWorkspace) || (step.write && !options.afterDialog) ||
            !mine())
            continue;
        FakeBusinessServer &server = shop.server();
        const SignedOutWhileShown signedOut(QLatin1String(step.route) == QLatin1String("/"));
        QWidget *w = window.get();
        if (options.afterDialog && !step.scriptsTheServer()) {
            // A sweep opens the step itself, as often as it likes: its first opening is the visit,
            // and a step it could not open is told as one the walk could not open.
            auto firstOpening = std::make_shared<std::optional<bool>>();
            DialogVisit dialog{name, QString::fromLatin1(step.route), step.confirmEndsTheSession, {}, {}};
            if (step.write)
                dialog.write = [&step, w] { step.write(w); };
            dialog.reopen = [&step, w, firstOpening](const std::function<void()> &beforeSteps) {
                const SignedOutWhileShown signedOut(QLatin1String(step.route) == QLatin1String("/"));
                ScreenTour::openRoute(w, QString::fromLatin1(step.route));
                if (beforeSteps)
                    beforeSteps();
                const bool opened = step.open(w);
                if (!firstOpening->has_value())
                    *firstOpening = opened;
                return opened;
            };
            options.afterDialog(dialog, w, server);
            // A sweep that had nothing to open it for (a sign-out it does not confirm) still
            // finds whether the step opens.
            if (!firstOpening->has_value())
                dialog.reopen({});
            closeWindowsOver(w);
            if (!**firstOpening)
                tellNotOpened(name);
        } else {
            if (step.arrange)
                step.arrange(server);
            navigator->pushNamedAndRemoveAll(QString::fromLatin1(step.route));
            settle();
            closeWindowsOver(w);
            const bool opened = step.openOnServer ? step.openOnServer(w, server) : step.open(w);
            if (!opened)
                tellNotOpened(name);
            else if (!step.write)
                visit(name, w);
            closeWindowsOver(w);
        }
        if (step.scriptsTheServer()) {
            server.clearScripts();
            server.clearFaults();
        }
        SystemNotificationPopup::reset();
    }

    navigator->pushNamedAndRemoveAll(QStringLiteral("/"));
    settle();
    closeWindowsOver(window.get());
    window.reset();
    require(waitForNoWorkInFlight(15s), "the closed window's work ending");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UserStatusService::instance().stopOnlineUsersUpdate();
}
