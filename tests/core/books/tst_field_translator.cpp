/*
 * Checks how a field key becomes display text under the three display modes: the key itself, the
 * Chinese name, or the Chinese name with the key in full-width brackets. The mode is static state
 * shared by the whole process, so tests set it before they look anything up, and cleanup() puts it
 * back to original afterwards. Keys without an entry are expected back unchanged.
 */
#include "books/field_translator.h"

#include <QtTest>

// Lets the enum travel in a QVariant, which the "mode" column and its QFETCH depend on.
Q_DECLARE_METATYPE(FieldDisplayMode)

class TstFieldTranslator : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a QCOMPARE has
    // failed and returned early, so a mode set by one run can't leak into the next.
    void cleanup() { FieldTranslator::setDisplayMode(FieldDisplayMode::original); }

    // Has to stay the first test. Slots run in declaration order, and once cleanup() has run, the
    // mode the translator starts with can no longer be observed.
    void startsInOriginalMode();
    void translate_data();
    void translate();
    void chineseNameIgnoresMode_data();
    void chineseNameIgnoresMode();
    void modeText();
};

void TstFieldTranslator::startsInOriginalMode() {
    QVERIFY(FieldTranslator::displayMode() == FieldDisplayMode::original);
    QCOMPARE(FieldTranslator::translate(QStringLiteral("productName")), QStringLiteral("productName"));
}

void TstFieldTranslator::translate_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("chineseOnly");
    QTest::addColumn<QString>("chineseWithEnglish");
    QTest::newRow("productName") << "productName" << "productName" << "产品名称" << "产品名称（productName）";
    QTest::newRow("id") << "id" << "id" << "ID" << "ID（id）";
    QTest::newRow("created_at") << "created_at" << "created_at" << "创建时间" << "创建时间（created_at）";
    QTest::newRow("employeeId") << "employeeId" << "employeeId" << "经手人ID" << "经手人ID（employeeId）";
    QTest::newRow("employeeName") << "employeeName" << "employeeName" << "经办人名称" << "经办人名称（employeeName）";
    QTest::newRow("last_login_at") << "last_login_at" << "last_login_at" << "最后登录时间"
                                   << "最后登录时间（last_login_at）";
    // created_at has an entry but its camel-case twin has none: the lookup doesn't convert between
    // the two spellings.
    QTest::newRow("camel twin not listed") << "createdAt" << "createdAt" << "createdAt" << "createdAt";
    QTest::newRow("case matters") << "Amount" << "Amount" << "Amount" << "Amount";
    QTest::newRow("unknown") << "price" << "price" << "price" << "price";
    // An empty key stays empty in the bracket mode too, with no empty brackets added.
    QTest::newRow("empty") << "" << "" << "" << "";
}

void TstFieldTranslator::translate() {
    QFETCH(QString, field);
    QFETCH(QString, original);
    QFETCH(QString, chineseOnly);
    QFETCH(QString, chineseWithEnglish);
    FieldTranslator::setDisplayMode(FieldDisplayMode::original);
    QCOMPARE(FieldTranslator::translate(field), original);
    FieldTranslator::setDisplayMode(FieldDisplayMode::chineseOnly);
    QCOMPARE(FieldTranslator::translate(field), chineseOnly);
    FieldTranslator::setDisplayMode(FieldDisplayMode::chineseWithEnglish);
    QCOMPARE(FieldTranslator::translate(field), chineseWithEnglish);
}

void TstFieldTranslator::chineseNameIgnoresMode_data() {
    QTest::addColumn<FieldDisplayMode>("mode");
    QTest::newRow("original") << FieldDisplayMode::original;
    QTest::newRow("chineseOnly") << FieldDisplayMode::chineseOnly;
    QTest::newRow("chineseWithEnglish") << FieldDisplayMode::chineseWithEnglish;
}

void TstFieldTranslator::chineseNameIgnoresMode() {
    QFETCH(FieldDisplayMode, mode);
    FieldTranslator::setDisplayMode(mode);
    QCOMPARE(FieldTranslator::getChineseName(QStringLiteral("amount")), QStringLiteral("金额"));
    QCOMPARE(FieldTranslator::getChineseName(QStringLiteral("is_shared")), QStringLiteral("是否共享"));
    QCOMPARE(FieldTranslator::getChineseName(QStringLiteral("createdAt")), QStringLiteral("createdAt"));
}

void TstFieldTranslator::modeText() {
    QCOMPARE(toString(FieldDisplayMode::original), QStringLiteral("FieldDisplayMode.original"));
    QCOMPARE(toString(FieldDisplayMode::chineseOnly), QStringLiteral("FieldDisplayMode.chineseOnly"));
    QCOMPARE(toString(FieldDisplayMode::chineseWithEnglish), QStringLiteral("FieldDisplayMode.chineseWithEnglish"));
    // Pins the number as well as the text, so adding or moving a mode before this one fails here.
    QCOMPARE(static_cast<int>(FieldDisplayMode::chineseWithEnglish), 2);
}

QTEST_GUILESS_MAIN(TstFieldTranslator)
#include "tst_field_translator.moc"
