/*
 * Decodes a picture in two stages on one reader: size and format first, to refuse what passes the
 * bounds, then the pixels, at the reduced size. The background variant runs the same function on a
 * pool of a single thread, which is what keeps large frames from piling up.
 */
#include "notifications/picture_decoding.h"

#include "utils/background_work.h"

#include <QBuffer>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace PictureDecoding {

namespace {

// Atomic because the worker writes it while another thread may read it.
std::atomic<QThread *> lastThread{nullptr};

// Made on first use and never deleted, so no pool destructor runs at program exit.
QThreadPool &picturePool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// An unknown format counts as four bytes. One bit a pixel would divide down to 0 and switch off
// the byte bound, hence the minimum of 1.
qint64 bytesPerPixel(QImage::Format format) {
    if (format == QImage::Format_Invalid)
        return 4;
    return std::max<qint64>(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

Picture refused(Picture::Outcome outcome, QSize fullSize, const QString &error) {
    Picture p;
    p.outcome = outcome;
    p.fullSize = fullSize;
    p.error = error;
    return p;
}

} // namespace

Picture decode(const QByteArray &bytes, QSize box, qint64 pixelBound) {
    lastThread.store(QThread::currentThread());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return refused(Picture::Outcome::unreadable, {}, QStringLiteral("无法读取图片尺寸"));
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, more than an int holds.
    const qint64 pixels = qint64(full.width()) * full.height();
    const qint64 frameBytes = pixels * bytesPerPixel(reader.imageFormat());
    if (pixels > pixelBound || frameBytes > maxFrameBytes(pixelBound))
        return refused(Picture::Outcome::tooLarge, full,
                       QStringLiteral("图片过大（%1 x %2 像素）").arg(full.width()).arg(full.height()));

    QSize target = full;
    // A 4000 x 3000 picture in a 400 x 400 box becomes 400 x 300; an invalid box keeps the full
    // size.
    if (box.isValid() && (target.width() > box.width() || target.height() > box.height()))
        target.scale(box, Qt::KeepAspectRatio);
    // A very flat picture can scale to nothing: 10000 x 2 in a 100 x 100 box gives 100 x 0, raised
    // here to 100 x 1.
    target = target.expandedTo(QSize(1, 1));
    if (target != full)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return refused(Picture::Outcome::unreadable, full, reader.errorString());
    // Drawn as it is, without a conversion on the window's thread.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    Picture p;
    p.outcome = Picture::Outcome::decoded;
    p.image = std::move(image);
    p.fullSize = full;
    return p;
}

QCoro::Task<Picture> decodeInBackground(QByteArray bytes, QSize box, qint64 pixelBound) {
    return runInBackground(
        std::move(bytes), [box, pixelBound](const QByteArray &b) { return decode(b, box, pixelBound); }, picturePool());
}

QThread *lastDecodingThread() { return lastThread.load(); }

} // namespace PictureDecoding
