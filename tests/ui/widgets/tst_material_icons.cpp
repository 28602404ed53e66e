// The icons are glyphs of the Material Icons font carried in the resources: every name of the
// table made from the font's code-point map has its glyph in the font that ships, lookups find
// exactly the set's names, and an icon is drawn in its colour, filling its square, sharp at any
// pixel ratio.
#include "styling/material_icons.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRawFont>
#include <QtTest>

namespace {

// The smallest rectangle around the pixels that are not transparent.
QRect inkBounds(const QImage &image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

class TstMaterialIcons : public QObject {
    Q_OBJECT

private slots:
    // A table taken from another version of the font than the one compiled in would name glyphs
    // that the font draws as nothing.
    void everyNameHasItsGlyphInTheShippedFont() {
        QVERIFY(!MaterialIcons::fontFamily().isEmpty());
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont font(file.readAll(), 24);
        QVERIFY(font.isValid());
        QStringList missing;
        for (const auto &entry : MaterialIconNames::entries)
            if (!font.supportsCharacter(entry.codePoint))
                missing << QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
        QVERIFY(std::size(MaterialIconNames::entries) > 2000);
    }

    void lookupFindsTheSetsNamesOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("codePoint"); // 0: not a name of the set
        QTest::newRow("inbox") << "inbox" << 0xe156;
        QTest::newRow("upload") << "upload" << 0xf09b;
        QTest::newRow("format_list_numbered") << "format_list_numbered" << 0xe242;
        QTest::newRow("first of the table") << "10k" << 0xe951;
        QTest::newRow("last of the table") << "zoom_out_map" << 0xe56b;
        QTest::newRow("misspelt") << "inbx" << 0;
        QTest::newRow("in the map, drawn as nothing by the font") << "goat" << 0;
        QTest::newRow("other case") << "Inbox" << 0;
        QTest::newRow("trailing space") << "inbox " << 0;
        QTest::newRow("prefix of a name") << "inb" << 0;
        QTest::newRow("past the last") << "zzz" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void lookupFindsTheSetsNamesOnly() {
        QFETCH(QString, name);
        QFETCH(int, codePoint);
        const QByteArray bytes = name.toLatin1();
        const auto found = MaterialIcons::codePointOf(std::string_view(bytes.constData(), size_t(bytes.size())));
        QCOMPARE(found.has_value(), codePoint != 0);
        if (found)
            QCOMPARE(int(*found), codePoint);
    }

    // The glyph is drawn in the asked colour and fills its square as the icon set draws it: a
    // square outline of the set stands 3 units in from each side of a 24-unit icon.
    void drawsTheGlyphInItsColourFillingItsSquare() {
        const QColor colour(0x21, 0x96, 0xF3);
        const QIcon icon = MaterialIcons::icon("check_box_outline_blank", colour, 24);
        const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(24, 24));
        const QRect ink = inkBounds(image);
        QVERIFY2(qAbs(ink.left() - 3) <= 1 && qAbs(ink.top() - 3) <= 1 && qAbs(23 - ink.right() - 3) <= 1 &&
                     qAbs(23 - ink.bottom() - 3) <= 1,
                 qPrintable(QStringLiteral("ink at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        const QColor edge = image.pixelColor(ink.left() + 1, 12);
        QCOMPARE(edge.alpha(), 255);
        QCOMPARE(edge.rgb(), colour.rgb());
    }

    // At a pixel ratio of 2 the glyph is drawn anew at twice the pixels, not scaled up.
    void drawsAtTheDevicePixelRatio() {
        const QIcon icon = MaterialIcons::icon("check_box_outline_blank", Qt::black, 24);
        const QPixmap sharp = icon.pixmap(QSize(24, 24), 2.0);
        QCOMPARE(sharp.size(), QSize(48, 48));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        const QRect ink = inkBounds(sharp.toImage().convertToFormat(QImage::Format_ARGB32));
        QVERIFY2(qAbs(ink.left() - 6) <= 1 && qAbs(ink.width() - 36) <= 2, qPrintable(QString::number(ink.width())));
        // A one-unit line of the glyph is two pixels thick, each of them fully inked.
        const QImage image = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(image.pixel(ink.left() + 1, 24)), 255);
    }

    void disabledLooksOtherwiseAndNoGlyphIsNoIcon() {
        const QIcon icon = MaterialIcons::icon("inbox", QColor(0xF4, 0x43, 0x36), 24);
        const QImage normal = icon.pixmap(QSize(24, 24), 1.0).toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(inkBounds(disabled), inkBounds(normal));
        QVERIFY(disabled != normal);
        QVERIFY(MaterialIcons::icon(MaterialIcons::Glyph(), Qt::black, 24).isNull());
    }
};

QTEST_MAIN(TstMaterialIcons)
#include "tst_material_icons.moc"
