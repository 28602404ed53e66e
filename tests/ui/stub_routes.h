#pragma once

// A page stack over a route table of stand-in pages, for tests of code that opens routes of
// screens built elsewhere: each stand-in is a QLabel named after its route; the home screen's
// routes carry the tab they show in "tabIndex".

#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"

#include <QLabel>
#include <QStringList>
#include <QtTest>

#include <memory>

inline RouteTable stubRoutes(const QStringList &extra = {}) {
    RouteTable t;
    const QList<std::pair<QString, int>> tabs = {{"/home", 0}, {"/workspace-dashboard-tab", 0}, {"/feature_tools", 1}, {"/personal-center-tab", 2}};
    for (const auto &[name, tab] : tabs)
        t.add(name, [name, tab](const QVariant &) -> QWidget * {
            auto *page = new QLabel(QStringLiteral("首页"));
            page->setObjectName(name);
            page->setProperty("tabIndex", tab);
            return page;
        });
    QStringList names = {"/main", "/workspace-dashboard", "/personal-center", "/account-settings", "/settings", "/version_info",
                         "/help", "/system_notifications", "/server_config", "/model_settings", "/data_assistant", "/data_compare",
                         "/workspace-data-management", "/auto_backup", "/auto_backup_list", "/audit-logs", "/purchases", "/sales",
                         "/returns", "/income", "/remittance", "/products", "/customers", "/suppliers", "/employees",
                         "/stock_report", "/purchase_report", "/sales_report", "/returns_report"};
    names += extra;
    for (const QString &name : names)
        t.add(name, [name](const QVariant &) -> QWidget * {
            auto *page = new QLabel(name);
            page->setObjectName(name);
            return page;
        });
    return t;
}

// A shown window with a navigator over `routes`, starting at `first`.
struct StubShell {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    Navigator *navigator;

    explicit StubShell(RouteTable routes = stubRoutes(), const QString &first = QStringLiteral("/home"))
        : navigator(new Navigator(window->pages(), std::move(routes))) {
        window->resize(1000, 800);
        navigator->pushNamed(first);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
    }
    QStringList stack() const {
        QStringList names;
        for (QWidget *page : navigator->pages())
            names << page->objectName();
        return names;
    }
};
