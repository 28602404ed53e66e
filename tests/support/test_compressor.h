#pragma once

// Compressed bodies for tests, built piece by piece: gzip, zlib or raw deflate by window bits.

#include <QByteArray>

#include <zlib.h>

class TestCompressor {
public:
    explicit TestCompressor(int windowBits = 16 + MAX_WBITS) {
        deflateInit2(&_stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    }
    ~TestCompressor() { deflateEnd(&_stream); }
    TestCompressor(const TestCompressor &) = delete;
    TestCompressor &operator=(const TestCompressor &) = delete;

    // Compresses the bytes, then flushes as asked: Z_NO_FLUSH, Z_SYNC_FLUSH (all so far can be
    // inflated) or Z_FINISH (the end of the stream).
    TestCompressor &add(const QByteArray &bytes, int flush = Z_NO_FLUSH) {
        _stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        _stream.avail_in = uInt(bytes.size());
        char buffer[64 * 1024];
        do {
            _stream.next_out = reinterpret_cast<Bytef *>(buffer);
            _stream.avail_out = sizeof buffer;
            deflate(&_stream, flush);
            _out.append(buffer, qsizetype(sizeof buffer - _stream.avail_out));
        } while (_stream.avail_out == 0);
        return *this;
    }
    const QByteArray &bytes() const { return _out; }

private:
    z_stream _stream{};
    QByteArray _out;
};
