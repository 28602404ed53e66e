#pragma once

#include "exporting/share_service.h"

// Sharing on the desktop: the file is handed to the application the system opens it with, from
// where the user sends or keeps it. The share text goes to the console only.
class DesktopShareService : public ShareService {
public:
    QCoro::Task<> shareFile(QWidget *context, QString path, QString text) override;
};
