// Every dialog that ends in one action and "取消" has the same row: the action at the left end,
// "取消" at the right end, no default button (Enter answers nothing), "取消" focused at the start,
// and the focus shown as a ring, not a fill.
#include "feedback/dialog_waiter.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/form_dialog.h"

#include <QPushButton>
#include <QtTest>

#include <functional>

using MakeQuestion = std::function<OverlayDialog *(QWidget *)>;
Q_DECLARE_METATYPE(MakeQuestion)

class TstQuestionButtons : public QObject {
    Q_OBJECT
private slots:
    void actionLeftCancelRightCancelFocused_data() {
        QTest::addColumn<MakeQuestion>("make");
        QTest::addColumn<QString>("action");
        QTest::newRow("confirmation") << MakeQuestion([](QWidget *w) -> OverlayDialog * {
            return new ConfirmDialog(QStringLiteral("确认删除"), QStringLiteral("您确定要删除这条进账记录吗？"), w);
        }) << QStringLiteral("确认");
        QTest::newRow("form") << MakeQuestion([](QWidget *w) -> OverlayDialog * {
            auto *dialog = new FormDialog(w, QStringLiteral("移除成员"), QStringLiteral("移除"), Qt::red);
            dialog->addMessage(QStringLiteral("确定要移除成员 \"李四\" 吗？"));
            return dialog;
        }) << QStringLiteral("移除");
        QTest::newRow("choice") << MakeQuestion([](QWidget *w) -> OverlayDialog * {
            auto *dialog = new ChoiceDialog(w, true, QStringLiteral("确认退出"), QStringLiteral("确定要退出登录吗？"));
            QObject::connect(dialog->setQuestionButtons(QStringLiteral("退出"), Qt::red, true).left, &QPushButton::clicked,
                             dialog, &QDialog::accept);
            return dialog;
        }) << QStringLiteral("退出");
    }
    void actionLeftCancelRightCancelFocused() {
        QFETCH(MakeQuestion, make);
        QFETCH(QString, action);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<OverlayDialog> dialog = make(&window);
        dialog->showOverWindow();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(confirm && cancel);
        QCOMPARE(confirm->text(), action);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        // The action at the left end, "取消" at the right end of one row.
        const QRect left(confirm->mapTo(dialog, QPoint()), confirm->size());
        const QRect right(cancel->mapTo(dialog, QPoint()), cancel->size());
        QCOMPARE(left.center().y(), right.center().y());
        QVERIFY(left.right() < dialog->width() / 2);
        QVERIFY(right.left() > dialog->width() / 2);
        // Nothing is default: Enter answers nothing; "取消" holds the first focus, shown as a ring in
        // the button's own colour while its face stays as it was.
        QVERIFY(!confirm->isDefault() && !confirm->autoDefault() && !cancel->isDefault() && !cancel->autoDefault());
        QTRY_VERIFY(cancel->hasFocus());
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        const QImage focused = cancel->grab().toImage();
        QCOMPARE(focused.pixelColor(cancel->width() / 2, 1), QColor(0x61, 0x61, 0x61));
        // Tab goes from left to right.
        QTest::keyClick(cancel, Qt::Key_Tab);
        QVERIFY(confirm->hasFocus());
        const QImage unfocused = cancel->grab().toImage();
        QVERIFY(unfocused.pixelColor(cancel->width() / 2, 1) != QColor(0x61, 0x61, 0x61));
        const QPoint inside(8, cancel->height() / 2);
        QCOMPARE(focused.pixelColor(inside), unfocused.pixelColor(inside));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        delete dialog;
    }

    // "取消" and Escape both answer no.
    void cancelAndEscapeAnswerNo_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelAndEscapeAnswerNo() {
        QFETCH(bool, escape);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await ConfirmDialog::ask(&window, QStringLiteral("确认恢复"), QStringLiteral("确定要恢复到这个备份吗？"),
                                                 ConfirmLook{QStringLiteral("恢复"), false});
        };
        QCoro::Task<> running = ask();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<ConfirmDialog *>()) && dialog->isVisible());
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        if (escape)
            QTest::keyClick(cancel, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
    }

    // A question that rests on a failed read has "重试" between the action and "取消", in the
    // tab order between them; each of the three buttons gives its own answer.
    void retryIsAThirdAnswer_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("确认删除") << "confirmButton" << int(ConfirmAnswer::confirm);
        QTest::newRow("重试") << "retryButton" << int(ConfirmAnswer::retry);
        QTest::newRow("取消") << "cancelButton" << int(ConfirmAnswer::cancel);
    }
    void retryIsAThirdAnswer() {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<ConfirmAnswer> answer;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await ConfirmDialog::askOrRetry(&window, QStringLiteral("确认删除"),
                                                        QStringLiteral("无法读取关联记录: 服务器错误"),
                                                        ConfirmLook{QStringLiteral("确认删除"), true, true});
        };
        QCoro::Task<> running = ask();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<ConfirmDialog *>()) && dialog->isVisible());
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
        auto *retry = dialog->findChild<QPushButton *>(QStringLiteral("retryButton"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        QVERIFY(confirm->x() < retry->x() && retry->x() < cancel->x());
        QCOMPARE(confirm->nextInFocusChain(), retry);
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(int(*answer), expected);
    }
};

QTEST_MAIN(TstQuestionButtons)
#include "tst_question_buttons.moc"
