// A text kept in blocks reads as the plain text it stands for, from any point, whatever the
// sizes of the pieces that made it; a copy taken meanwhile keeps what it saw.
#include "assistant/growing_text.h"

#include <QtTest>

namespace {

// Pieces of these sizes fill a block, straddle its end, and outgrow a block on their own.
const QList<qsizetype> kPieceSizes = {1, 7, 16 * 1024 - 8, 3, 40 * 1024, 1, 16 * 1024, 2};

template <typename Text>
Text pieceOf(qsizetype size, int n) {
    const char letter = char('a' + n % 26);
    if constexpr (std::is_same_v<Text, QString>)
        return QString(size, QLatin1Char(letter));
    else
        return QByteArray(size, letter);
}

template <typename Text>
void checkReadsAsPlainText() {
    GrowingText<Text> grown;
    Text plain;
    QCOMPARE(grown.joined(), Text());
    for (int n = 0; n < kPieceSizes.size(); ++n) {
        const Text piece = pieceOf<Text>(kPieceSizes[n], n);
        grown.append(piece);
        grown.append(Text());
        plain += piece;
        QCOMPARE(grown.size(), plain.size());
        QCOMPARE(grown.joined(), plain);
    }
    Text fromBlocks;
    for (const Text &block : grown.blocks())
        fromBlocks += block;
    QCOMPARE(fromBlocks, plain);
    // From every piece's start, from inside blocks, and from the end and past it.
    qsizetype at = 0;
    QList<qsizetype> froms = {0, 5, 16 * 1024, 16 * 1024 + 1, plain.size() - 1, plain.size(), plain.size() + 10};
    for (const qsizetype size : kPieceSizes)
        froms << (at += size);
    for (const qsizetype from : froms)
        QCOMPARE(grown.joined(from), plain.mid(from));
}

} // namespace

class TstGrowingText : public QObject {
    Q_OBJECT
private slots:
    void readsAsPlainText() {
        checkReadsAsPlainText<QString>();
        checkReadsAsPlainText<QByteArray>();
    }

    // The copy shares the block the original goes on writing into.
    void aCopyKeepsWhatItSaw() {
        GrowingText<QByteArray> grown;
        grown.append("abc");
        const GrowingText<QByteArray> copy = grown;
        grown.append("def");
        QCOMPARE(copy.joined(), QByteArray("abc"));
        QCOMPARE(copy.size(), 3);
        QCOMPARE(grown.joined(), QByteArray("abcdef"));
    }
};

QTEST_GUILESS_MAIN(TstGrowingText)
#include "tst_growing_text.moc"
