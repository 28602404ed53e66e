#pragma once

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class LoadFailureBar;
class QLabel;

// The line at the top of a form whose pickers are filled from lists its screen could not read,
// or has not read yet: the form reads them itself. While the read runs the line says
// "正在读取" + the lists' name; when it fails, why, with "重试", which reads them again; once a
// read brought them the line goes and `listsRead` is emitted. Until then the form keeps its
// pickers and its save off, so that an unread list is never shown as an empty one
// ("无匹配结果") nor a save refused as if nothing could be chosen ("请选择产品").
class UnreadListsBar : public QWidget {
    Q_OBJECT
public:
    // `what` names the lists ("产品、客户和供应商列表"); `read` reads them and hands them to the
    // form, failing as a read fails. The task it gives holds what it uses: the form may close
    // before it ends.
    UnreadListsBar(QString what, std::function<QCoro::Task<>()> read, QWidget *parent);

    // Starts the first read.
    void start();
    bool isReading() const { return _reading; }
    LoadFailureBar *failureBar() const { return _failureBar; }

signals:
    void listsRead();

private:
    QCoro::Task<> _read();

    const QString _what;
    const std::function<QCoro::Task<>()> _readLists;
    bool _reading = false;
    QLabel *_readingLine;
    LoadFailureBar *_failureBar;
};

// A read for UnreadListsBar: `read`, then what it gave handed to `take` (which checks that its
// form is still there).
template <typename Lists>
QCoro::Task<> readListsInto(std::function<QCoro::Task<Lists>()> read, std::function<void(Lists)> take) {
    Lists lists = co_await read();
    take(std::move(lists));
}
