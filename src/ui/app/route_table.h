#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

// Route names and the builders of their screens. A builder makes a new screen on every call,
// with the arguments fixed by its route and the ones a caller pushes with the name.
class RouteTable {
public:
    using Builder = std::function<QWidget *(const QVariant &arguments)>;

    // The application's routes.
    static RouteTable application();

    void add(const QString &name, Builder builder);
    bool contains(const QString &name) const { return _builders.contains(name); }
    // A new screen for `name`, or nullptr for a name outside the table.
    QWidget *build(const QString &name, const QVariant &arguments = {}) const;
    QStringList names() const;

private:
    QHash<QString, Builder> _builders;
};
