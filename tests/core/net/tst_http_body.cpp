// Inflating answers: truncated bodies and the size limit.
#include "net/http_body.h"
#include "test_compressor.h"

#include <QtTest>

namespace {

// `text` compressed in the given format (gzip, zlib or raw deflate by window bits), flushed after
// its first `cut` bytes; with `truncate`, the body ends at that flush, so it inflates to exactly
// those bytes and no end of stream follows.
QByteArray compressed(const QByteArray &text, qsizetype cut, bool truncate, int windowBits = 16 + MAX_WBITS) {
    TestCompressor compressor(windowBits);
    compressor.add(text.left(cut), Z_SYNC_FLUSH);
    if (!truncate)
        compressor.add(text.mid(cut), Z_FINISH);
    return compressor.bytes();
}

QByteArray sampleText(qsizetype size) {
    QByteArray text;
    text.reserve(size);
    for (qsizetype i = 0; text.size() < size; ++i)
        text += QByteArray::number(i * 7919 % 100003) + ',';
    return text.left(size);
}

} // namespace

class TstHttpBody : public QObject {
    Q_OBJECT
private slots:
    // Whatever the length of the part that came, a truncated body gives that part, also when it
    // ends exactly on the inflater's 64 KiB chunk.
    void truncatedBodyGivesWhatCame_data() {
        QTest::addColumn<int>("cut");
        QTest::newRow("65,535") << 65535;
        QTest::newRow("65,536") << 65536;
        QTest::newRow("65,537") << 65537;
        QTest::newRow("131,072") << 131072;
    }
    void truncatedBodyGivesWhatCame() {
        QFETCH(int, cut);
        const QByteArray text = sampleText(200000);
        QCOMPARE(HttpBody::decode(compressed(text, cut, true), "gzip"), text.left(cut));
        QCOMPARE(HttpBody::decode(compressed(text, cut, true, MAX_WBITS), "deflate"), text.left(cut));
        QCOMPARE(HttpBody::decode(compressed(text, cut, false), "gzip"), text);
    }

    // A raw deflate stream whose first two bytes also form a valid zlib header (0x78 0x5E): read
    // as zlib it is a stored block of 65,441 bytes that never ends; only the raw reading reaches
    // its end, and that is the body.
    void rawDeflateThatReadsAsZlib() {
        const QByteArray data = QByteArray("\x5e\x00", 2) + QByteArray(92, 'x');
        QByteArray raw("\x78", 1);                    // a stored block, not the last
        raw += QByteArray("\x5e\x00\xa1\xff", 4) + data; // its length 94 and that length's complement
        raw += QByteArray("\x01\x00\x00\xff\xff", 5);    // the last block, empty
        QCOMPARE(HttpBody::decode(raw, "deflate"), data);
        QCOMPARE(HttpBody::decode(compressed(data, data.size(), false, MAX_WBITS), "deflate"), data);
    }

    void inflatingStopsAtTheLimit_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("windowBits");
        QTest::newRow("gzip") << QByteArray("gzip") << 16 + MAX_WBITS;
        QTest::newRow("zlib deflate") << QByteArray("deflate") << MAX_WBITS;
        QTest::newRow("raw deflate") << QByteArray("deflate") << -MAX_WBITS;
    }
    void inflatingStopsAtTheLimit() {
        QFETCH(QByteArray, encoding);
        QFETCH(int, windowBits);
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        const QByteArray body = compressed(zeros, zeros.size(), false, windowBits);
        QCOMPARE(HttpBody::decode(body, encoding, zeros.size()), zeros); // exactly at the limit
        QVERIFY_THROWS_EXCEPTION(HttpBody::TooLarge, HttpBody::decode(body, encoding, zeros.size() - 1));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, HttpBody::decode("not compressed", encoding));
    }
};

QTEST_GUILESS_MAIN(TstHttpBody)
#include "tst_http_body.moc"
