#pragma once

// Pictures from outside (a notification's images) decoded within a bound. A picture's header is
// read before any pixel: one whose frame would pass the bound is refused undecoded, whatever its
// file size (a PNG of 110 KB can hold 5000 x 5000 pixels, 100 MB once decoded). The rest are
// decoded at the size they are shown, never larger, on a worker thread of their own.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <QCoroTask>

class QThread;

namespace PictureDecoding {

// The most pixels a picture may have. A reader that cannot scale as it reads (an interlaced PNG,
// most other kinds) holds the whole frame, four bytes a pixel, before it is scaled down; 32
// million pixels keep that frame under 128 MB, one picture at a time, and take any photo a
// phone camera makes at its usual size (12 to 24 million).
inline constexpr qint64 maxPixels = 32'000'000;
// The most bytes its frame may take, for `maxPixels` pixels: four a pixel. A picture of eight
// bytes a pixel (16 bits a channel) is held to half the pixels.
constexpr qint64 maxFrameBytes(qint64 pixels = maxPixels) { return pixels * 4; }

struct Picture {
    enum class Outcome { decoded, tooLarge, unreadable };
    Outcome outcome = Outcome::unreadable;
    // Decoded, scaled down to fit the box asked for (never up); null unless `decoded`.
    QImage image;
    // The size its header gives, when it could be read.
    QSize fullSize;
    // Why it was not decoded, for the console.
    QString error;
};

// Reads `bytes` on the calling thread: refuses a picture of more than `pixelBound` pixels, or
// whose frame would take more than `maxFrameBytes(pixelBound)`, from its header alone (tooLarge),
// and a picture whose size cannot be read (unreadable); decodes the rest scaled down to fit `box`.
Picture decode(const QByteArray &bytes, QSize box, qint64 pixelBound = maxPixels);

// `decode` on the pictures' worker thread, which decodes one picture at a time: however many
// arrive together, one frame at most is held at once. Never on the window's thread.
QCoro::Task<Picture> decodeInBackground(QByteArray bytes, QSize box, qint64 pixelBound = maxPixels);

// The thread of the last decode (nullptr before any), for the tests that check it is not the
// window's.
QThread *lastDecodingThread();

} // namespace PictureDecoding
