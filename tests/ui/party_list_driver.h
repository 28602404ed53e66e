#pragma once

// Drives a party list (customers, suppliers) as its user does: scripted answers of its dialogs
// and what the list asked them (the add or edit dialog's results in turn, saved as the real
// dialog saves them, the confirmations, real or scripted), the rows it shows, its row buttons
// and what it says back.

#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "party_dialog_driver.h"
#include "screen_dialogs.h"
#include "scripted_form_saves.h"
#include "type_text.h"
#include "utils/json_utils.h"
#include "views/parties/party_card_delegate.h"
#include "views/parties/party_list_page.h"
#include "views/parties/positioned_list_view.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/error_dialog.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

struct PartyDialogScript {
    std::deque<std::optional<Json>> dialogResults;
    QList<std::optional<Json>> dialogShown; // the map each add or edit dialog was given
    QList<Json> keptOpen;                    // the results whose save failed (the dialog stayed open)
    bool useRealConfirmation = true;
    std::deque<bool> confirmations;
    std::deque<ConfirmAnswer> retryAnswers; // the answers of the questions that offer "重试"
    QList<std::pair<QString, ConfirmDialog::Look>> asked; // the text and look of each question
};

// A question of the list that notes its text and look in `script`, then asks the real dialog
// or, when the script answers, takes `scripted()`.
template <typename Answer, typename Scripted>
std::function<QCoro::Task<Answer>(QWidget *, QString, QString, ConfirmDialog::Look)>
scriptedQuestion(std::shared_ptr<PartyDialogScript> script,
                 std::function<QCoro::Task<Answer>(QWidget *, QString, QString, ConfirmDialog::Look)> real, Scripted scripted) {
    return [script, real, scripted](QWidget *context, QString title, QString text, ConfirmDialog::Look look) -> QCoro::Task<Answer> {
        script->asked << std::pair{text, look};
        if (script->useRealConfirmation)
            co_return co_await real(context, title, text, look);
        co_return scripted();
    };
}

// A screen's `openers` with the party dialog (`Openers::*dialog`) and the confirmation
// answered from `script`.
template <typename Openers, typename DialogOpener>
Openers scriptedPartyOpeners(Openers openers, std::shared_ptr<PartyDialogScript> script, DialogOpener Openers::*dialog) {
    openers.*dialog = [script](QWidget *, std::optional<Json> party, RecordSave save) {
        script->dialogShown << party;
        return answerThroughSave(&script->dialogResults, std::move(save), &script->keptOpen);
    };
    openers.list.confirmWithLook = scriptedQuestion(script, openers.list.confirmWithLook, [script] {
        bool answer = false;
        if (!script->confirmations.empty()) {
            answer = script->confirmations.front();
            script->confirmations.pop_front();
        }
        return answer;
    });
    openers.list.confirmOrRetry = scriptedQuestion(script, openers.list.confirmOrRetry, [script] {
        // Without answers of its own, the question takes the next yes or no.
        ConfirmAnswer answer = ConfirmAnswer::cancel;
        if (!script->retryAnswers.empty()) {
            answer = script->retryAnswers.front();
            script->retryAnswers.pop_front();
        } else if (!script->confirmations.empty()) {
            answer = script->confirmations.front() ? ConfirmAnswer::confirm : ConfirmAnswer::cancel;
            script->confirmations.pop_front();
        }
        return answer;
    });
    return openers;
}

// What a party dialog returns for `name` and `note`.
inline Json partyDialogAnswer(const QString &name, std::optional<QString> note = std::nullopt) {
    Json r = Json::object();
    r["name"] = JsonUtils::toStd(name);
    r["note"] = note ? Json(JsonUtils::toStd(*note)) : Json(nullptr);
    return r;
}

inline QString label(QWidget *root, const char *name) {
    auto *l = root->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// The names of the shown rows, in order.
inline QStringList shownNames(PartyListPage *screen) {
    QStringList names;
    const QAbstractItemModel *model = screen->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data(PartyListModel::NameRole).toString();
    return names;
}

inline int rowOf(PartyListPage *screen, const QString &name) { return int(shownNames(screen).indexOf(name)); }

// Clicks the painted button ("edit", "delete") of a row's card.
inline void clickRowButton(PartyListPage *screen, int row, const QString &button) {
    PositionedListView *list = screen->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QRect rect = screen->delegate()->buttonRectIn(list, index, button);
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The delete confirmation once it shows.
inline ConfirmDialog *confirmation() {
    ConfirmDialog *dialog = nullptr;
    [&] { QTRY_VERIFY((dialog = shownTopLevel<ConfirmDialog>())); }();
    return dialog;
}

// Starts the write of `method` on the first row: "POST" adds, "PUT" edits, "DELETE" deletes
// (delete mode switched on first).
inline void startWrite(PartyListPage *screen, const QByteArray &method) {
    if (method == "POST") {
        screen->findChild<QToolButton *>("addButton")->click();
    } else if (method == "PUT") {
        clickRowButton(screen, 0, QStringLiteral("edit"));
    } else {
        screen->findChild<QToolButton *>("deleteModeButton")->click();
        clickRowButton(screen, 0, QStringLiteral("delete"));
    }
}

// The error dialog saying `message`, and no success snack bar in `window`: "操作失败" over a
// refusal, "操作结果未知" over a write whose outcome cannot be known.
inline void expectRefused(QWidget *window, const QString &message) {
    ErrorDialog *error = nullptr;
    QTRY_VERIFY((error = shownTopLevel<ErrorDialog>()));
    const bool unknown = message.contains(QStringLiteral("无法确定操作是否成功"));
    QCOMPARE(label(error, "dialogTitle"), unknown ? QStringLiteral("操作结果未知") : QStringLiteral("操作失败"));
    QCOMPARE(label(error, "dialogContent"), message);
    QCOMPARE(snackText(window), QString());
}

// Deletes the first row of a list whose party no record names: the plain `question` with
// "确认", then `done` in the snack bar of `window`.
inline void deletePlainly(PartyListPage *screen, QWidget *window, const QString &question, const QString &done) {
    QTest::mouseClick(screen->findChild<QToolButton *>("deleteModeButton"), Qt::LeftButton);
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *dialog = confirmation();
    QVERIFY(dialog);
    QCOMPARE(label(dialog, "dialogContent"), question);
    QCOMPARE(dialog->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(snackText(window), done);
}

// The party list `Screen` of `ws` with its own dialogs, as the dialog tests use it: its add
// dialog (`Dialog`), typed into and saved, makes "张三" with a note, and its edit dialog, opened
// on that row as the workspace keeps it, renames it and empties the note; each save says so
// with `noun` ("客户": "客户添加成功") and the list shows what the workspace (`collection`) holds.
template <typename Screen, typename Dialog>
void addAndEditThroughTheListDialog(DualModeWorkspace &ws, const QString &collection, const QString &noun) {
    ListScreenFixture<Screen> list;
    list.init();
    Screen *screen = list.show(new Screen());
    list.waitLoaded(screen);

    QTest::mouseClick(screen->template findChild<QToolButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    Dialog *added = waitForTopLevel<Dialog>();
    QVERIFY(added);
    typeText(nameEdit(added), QStringLiteral(" 张三 "));
    typeText(noteEdit(added), QStringLiteral("老主顾"));
    click(added, "saveButton");
    QTRY_COMPARE(snackText(list.window.get()), noun + QStringLiteral("添加成功"));
    list.waitLoaded(screen, 2);
    QCOMPARE(shownNames(screen), QStringList{QStringLiteral("张三")});
    const qint64 id = screen->parties().first().id;
    QCOMPARE(ws.record(collection, id)["note"], Json("老主顾"));

    clickRowButton(screen, 0, QStringLiteral("edit"));
    Dialog *edited = waitForTopLevel<Dialog>();
    QVERIFY(edited);
    QCOMPARE(nameEdit(edited)->text(), QStringLiteral("张三"));
    QCOMPARE(noteEdit(edited)->toPlainText(), QStringLiteral("老主顾"));
    nameEdit(edited)->selectAll();
    typeText(nameEdit(edited), QStringLiteral("张三丰"));
    noteEdit(edited)->selectAll();
    QTest::keyClick(noteEdit(edited), Qt::Key_Backspace);
    click(edited, "saveButton");
    QTRY_COMPARE(snackText(list.window.get()), noun + QStringLiteral("更新成功"));
    list.waitLoaded(screen, 3);
    QCOMPARE(shownNames(screen), QStringList{QStringLiteral("张三丰")});
    const Json stored = ws.record(collection, id);
    QCOMPARE(stored["name"], Json("张三丰"));
    // An emptied note is sent as "", which clears the stored one.
    QVERIFY(stored["note"].is_null() || stored["note"] == Json(""));
    list.cleanup([] {});
}
