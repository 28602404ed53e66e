// Texts that come from records, the server or a file are shown in tooltips exactly as written:
// Qt reads a tooltip as markup whenever it looks like markup.
#include "screens/data_compare/entry_detail_dialog.h"
#include "screens/help/toc_list_view.h"
#include "views/statements/statement_columns.h"
#include "widgets/plain_tool_tip.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {
// The tags make Qt take this string for rich text, and the bare ampersand is a character that
// markup treats specially. A tooltip set to it directly would therefore be rendered, not read
// literally, so the tests compare with plainToolTip(markup).
const QString markup = QStringLiteral("<b>张三</b> & <i>化肥</i>");
} // namespace

class TstPlainTooltips : public QObject {
    Q_OBJECT
private slots:
    void comparedRecordKey() {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ReportEntry entry;
        entry.type = QStringLiteral("added");
        entry.key = markup;
        // The same string goes in as the record's key, and the label is then found by object name,
        // so renaming entryKey in the dialog breaks this lookup.
        auto *dialog = new EntryDetailDialog(&window, entry, QStringLiteral("本地"), QStringLiteral("备份"));
        auto *key = dialog->findChild<QLabel *>("entryKey");
        QVERIFY(key);
        QCOMPARE(key->toolTip(), plainToolTip(markup));
        delete dialog;
    }

    void helpHeading() {
        HelpToc::TocItem item;
        item.title = markup;
        TocListView list({item}, 0, nullptr);
        QCOMPARE(list.item(0)->toolTip(), plainToolTip(markup));
    }

    void statementNoteAndProduct() {
        const Json row = {{"note", JsonUtils::toStd(markup)}, {"productName", JsonUtils::toStd(markup)}};
        // Both columns read their own field of one row, and cellData is called for the tooltip
        // role without building a view.
        for (const StatementColumn column : {StatementColumn::note, StatementColumn::product})
            QCOMPARE(StatementView::cellData(row, column, Qt::ToolTipRole, false).toString(), plainToolTip(markup));
    }
};

QTEST_MAIN(TstPlainTooltips)
#include "tst_plain_tooltips.moc"
