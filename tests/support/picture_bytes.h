#pragma once

// Picture files for the tests of pictures from outside: a real PNG, and a PNG whose header
// claims any size while its pixel data is a few bytes of nothing (only a reader that trusts the
// header before decoding refuses it for its size; one that decodes fails on its data instead).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

inline QByteArray pngOf(int width, int height, const QColor &colour = Qt::darkGreen) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace detail {
inline quint32 pngCrc(const QByteArray &bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(pngCrc(body), crc.data());
    return out + body + crc;
}
} // namespace detail

// A PNG header of `width` x `height` pixels, `bitDepth` bits a channel, colour type `colourType`
// (2 RGB, 6 RGBA), followed by pixel data that is not a picture.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height, quint8 bitDepth = 8, quint8 colourType = 2) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + detail::pngChunk("IHDR", header) +
           detail::pngChunk("IDAT", QByteArray("not pixels")) + detail::pngChunk("IEND", {});
}
