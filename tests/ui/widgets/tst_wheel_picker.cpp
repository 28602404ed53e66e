// The wheel picker opens turned to the chosen text: that row sits in the middle band and is the
// highlighted one, at every place in the list, also after the dialog was laid out and shown.
#include "widgets/pickers/wheel_picker_dialog.h"

#include <QListView>
#include <QtTest>

class TstWheelPicker : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheChosenRow_data() {
        QTest::addColumn<int>("start");
        for (int start : {0, 1, 2, 4})
            QTest::addRow("row %d", start) << start;
    }
    void opensOnTheChosenRow() {
        QFETCH(int, start);
        const QStringList labels{"全部", "创建", "修改", "删除", "覆盖"};
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new WheelPickerDialog(&window, QStringLiteral("选择操作类型"), labels, start, Qt::darkGreen);
        dialog->showOverWindow();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QListView *wheel = dialog->wheel();
        const QModelIndex middle = wheel->indexAt(QPoint(wheel->viewport()->width() / 2, WheelPickerDialog::kHeight / 2));
        QCOMPARE(middle.data().toString(), labels.at(start));
        QCOMPARE(dialog->pickedIndex(), start);
        dialog->reject();
        delete dialog;
    }
};

QTEST_MAIN(TstWheelPicker)
#include "tst_wheel_picker.moc"
