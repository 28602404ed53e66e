// Pictures from outside are judged by their header before a pixel is decoded: above the pixel
// bound (or a frame of more bytes than it allows) they are refused undecoded; the rest are
// decoded at the size they are shown, never larger, and the background decode runs on a thread
// of its own.

#include "notifications/picture_decoding.h"
#include "picture_bytes.h"
#include "test_support.h"

#include <QThread>
#include <QtTest>

using PictureDecoding::Picture;

class TstPictureDecoding : public QObject {
    Q_OBJECT
private slots:
    void refusedFromTheHeader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // 6000 x 6000 is 36 million pixels; 5000 x 5000 at 16 bits a channel is 25 million
        // pixels of eight bytes, 200 MB.
        QTest::newRow("36 million pixels") << pngHeaderOnly(6000, 6000) << QSize(6000, 6000);
        QTest::newRow("ten billion pixels") << pngHeaderOnly(100000, 100000) << QSize(100000, 100000);
        QTest::newRow("a wide strip") << pngHeaderOnly(1000000, 40) << QSize(1000000, 40);
        QTest::newRow("16-bit RGBA frame of 200 MB") << pngHeaderOnly(5000, 5000, 16, 6) << QSize(5000, 5000);
    }

    // The data after these headers is no picture: had the reader decoded, it would have failed
    // on the data, not refused the size.
    void refusedFromTheHeader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const Picture p = PictureDecoding::decode(bytes, QSize(440, 280));
        QCOMPARE(p.outcome, Picture::Outcome::tooLarge);
        QVERIFY(p.image.isNull());
        QCOMPARE(p.fullSize, size);
        QVERIFY2(p.error.startsWith(QStringLiteral("图片过大")), qPrintable(p.error));
    }

    void withinTheBound() {
        // Just under the bound: its header passes, and its broken data is what fails it.
        QCOMPARE(PictureDecoding::decode(pngHeaderOnly(5600, 5600), QSize(440, 280)).outcome, Picture::Outcome::unreadable);
        QCOMPARE(PictureDecoding::decode(QByteArray("not a picture"), QSize(440, 280)).outcome, Picture::Outcome::unreadable);
        QCOMPARE(PictureDecoding::decode(QByteArray(), QSize(440, 280)).outcome, Picture::Outcome::unreadable);
        // A bound of the caller's.
        QCOMPARE(PictureDecoding::decode(pngOf(40, 30), QSize(440, 280), 1000).outcome, Picture::Outcome::tooLarge);
    }

    void decodedAtTheSizeShown_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("tall, scaled to the height") << QSize(400, 600) << QSize(880, 560) << QSize(373, 560);
        QTest::newRow("wide, scaled to the width") << QSize(3000, 300) << QSize(1500, 280) << QSize(1500, 150);
        QTest::newRow("small, never scaled up") << QSize(100, 50) << QSize(880, 560) << QSize(100, 50);
    }

    void decodedAtTheSizeShown() {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        const Picture p = PictureDecoding::decode(pngOf(picture.width(), picture.height()), box);
        QCOMPARE(p.outcome, Picture::Outcome::decoded);
        QCOMPARE(p.fullSize, picture);
        QCOMPARE(p.image.size(), decoded);
        QCOMPARE(QColor(p.image.pixel(decoded.width() / 2, decoded.height() / 2)), QColor(Qt::darkGreen));
    }

    void decodedOffTheCallersThread() {
        const Picture p = await(PictureDecoding::decodeInBackground(pngOf(300, 200), QSize(150, 150)));
        QCOMPARE(p.outcome, Picture::Outcome::decoded);
        QCOMPARE(p.image.size(), QSize(150, 100));
        QVERIFY(PictureDecoding::lastDecodingThread() != nullptr);
        QVERIFY(PictureDecoding::lastDecodingThread() != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TstPictureDecoding)
#include "tst_picture_decoding.moc"
