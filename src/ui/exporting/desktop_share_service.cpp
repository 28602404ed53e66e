/*
 * Opens the file through QDesktopServices and turns a refused request into an ApiError that names
 * the path; the widget is unused.
 */
#include "exporting/desktop_share_service.h"

#include "models/api_error.h"

#include <QDesktopServices>
#include <QUrl>

QCoro::Task<> DesktopShareService::shareFile(QWidget *, QString path, QString text) {
    qInfo().noquote() << QStringLiteral("分享文件: %1 (%2)").arg(path, text);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw ApiError(QStringLiteral("没有可以打开此文件的应用: %1").arg(path));
    co_return;
}
