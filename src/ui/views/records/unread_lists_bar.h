#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class LoadFailureBar;
class QLabel;
class QVBoxLayout;

// The line at the top of a form whose pickers are filled from lists its screen could not read,
// or has not read yet: the form reads them itself. While the read runs the line says
// "正在读取" + the lists' name; when it fails, why, with "重试", which reads them again; once a
// read brought them the bar goes. Until then the form's pickers and save stay off, so that an
// unread list is never shown as an empty one ("无匹配结果") nor a save refused as if nothing
// could be chosen ("请选择产品").
class UnreadListsBar : public QWidget {
    Q_OBJECT
public:
    // The bar's whole life over a form: puts it at the top of `column`, turns `heldOff` (the
    // pickers and the save that need the lists; null entries are skipped) off and starts the
    // read. Once a read brought the lists, the bar hides, `heldOff` comes back on, the lists go
    // to `take` and the bar removes itself, in that order: `take` finds its form no longer held
    // (holds) and may turn any of `heldOff` off again.
    // `what` names the lists ("产品、客户和供应商列表"); `read` reads them, failing as a read
    // fails; `take` checks that its form is still there. The task `read` gives holds what it
    // uses: the form may close before it ends.
    template <typename Lists>
    static UnreadListsBar *holdOffUntilRead(QVBoxLayout *column, QString what, QList<QWidget *> heldOff,
                                            std::function<QCoro::Task<Lists>()> read,
                                            std::function<void(Lists)> take);

    // Whether `bar` still holds its form off: from holdOffUntilRead until a read brought the
    // lists. False for none (a form whose lists were whole, or a bar already gone).
    static bool holds(const UnreadListsBar *bar) { return bar && bar->_holding; }

    bool isReading() const { return _reading; }
    LoadFailureBar *failureBar() const { return _failureBar; }

private:
    // A read that, once it brought the lists, gives what hands them to the form.
    using Read = std::function<QCoro::Task<std::function<void()>>()>;

    // Put at the top of `column`, with `heldOff` turned off.
    UnreadListsBar(QVBoxLayout *column, QString what, QList<QWidget *> heldOff, Read read);
    // Starts a read unless one runs.
    void _start();
    QCoro::Task<> _read();
    void _setHeldOffEnabled(bool enabled);

    template <typename Lists>
    static QCoro::Task<std::function<void()>> _readHanding(std::function<QCoro::Task<Lists>()> read,
                                                           std::function<void(Lists)> take) {
        Lists lists = co_await read();
        co_return [take = std::move(take), lists = std::move(lists)]() mutable { take(std::move(lists)); };
    }

    const QString _what;
    const QList<QPointer<QWidget>> _heldOff;
    const Read _readLists;
    bool _holding = true;
    bool _reading = false;
    QLabel *_readingLine;
    LoadFailureBar *_failureBar;
};

template <typename Lists>
UnreadListsBar *UnreadListsBar::holdOffUntilRead(QVBoxLayout *column, QString what, QList<QWidget *> heldOff,
                                                 std::function<QCoro::Task<Lists>()> read,
                                                 std::function<void(Lists)> take) {
    Read handing = [read = std::move(read), take = std::move(take)] { return _readHanding<Lists>(read, take); };
    auto *bar = new UnreadListsBar(column, std::move(what), std::move(heldOff), std::move(handing));
    bar->_start();
    return bar;
}
