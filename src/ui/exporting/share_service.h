#pragma once

#include <QString>

#include <QCoroTask>

class QWidget;

// Hands a file to another application together with a short text. Throws ApiError when the file
// cannot be handed over; what the user does afterwards is not reported.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual QCoro::Task<> shareFile(QWidget *context, QString path, QString text) = 0;
};
