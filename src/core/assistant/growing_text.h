#pragma once

// A text that only grows, kept in blocks of a fixed size filled in turn and joined only when it
// is read. A text grown in place is copied whole whenever it outgrows its allocation, and the
// allocations it leaves behind, taken up by small pieces, make the heap grow with a stream that
// comes a byte at a time; a block per piece would cost a list entry and a header per byte.
//
// `Text` is QString (sizes in UTF-16 units) or QByteArray (sizes in bytes). A copy shares the
// blocks with the original; whichever appends after that copies the one block it writes to.

#include <QList>

#include <algorithm>

template <typename Text>
class GrowingText {
public:
    static constexpr qsizetype blockSize = 16 * 1024;

    void append(const Text &piece) {
        if (piece.isEmpty())
            return;
        if (_blocks.isEmpty() || _blocks.last().capacity() - _blocks.last().size() < piece.size()) {
            Text block;
            block.reserve(std::max(blockSize, piece.size()));
            _blocks.append(std::move(block));
        }
        _blocks.last() += piece;
        _size += piece.size();
    }

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    // In order: the text is their concatenation.
    const QList<Text> &blocks() const { return _blocks; }

    // The text from `from` on (empty when `from` is at or past its end), joined.
    Text joined(qsizetype from = 0) const {
        if (from <= 0 && _blocks.size() == 1)
            return _blocks.first();
        Text text;
        text.reserve(_size - std::clamp<qsizetype>(from, 0, _size));
        qsizetype at = 0;
        for (const Text &block : _blocks) {
            const qsizetype end = at + block.size();
            if (end > from) {
                const qsizetype skip = std::max<qsizetype>(0, from - at);
                text.append(block.constData() + skip, block.size() - skip);
            }
            at = end;
        }
        return text;
    }

private:
    QList<Text> _blocks;
    qsizetype _size = 0;
};
