#include "styling/material_icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace MaterialIcons {

namespace {

constexpr bool namesAreSorted() {
    const auto &entries = MaterialIconNames::entries;
    for (std::size_t i = 1; i < std::size(entries); ++i)
        if (!(entries[i - 1].name < entries[i].name))
            return false;
    return true;
}
// The lookup is a binary search: it finds every name only in a table sorted without repeats.
static_assert(namesAreSorted());
static_assert(codePointOf("inbox").has_value() && !codePointOf("inboxx").has_value());

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(char32_t codePoint, const QColor &colour, int size)
        : _codePoint(codePoint), _colour(colour), _size(size) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            QPixmap styled = scaledPixmap(rect.size() * ratio, mode, state, ratio);
            styled.setDevicePixelRatio(ratio);
            painter->drawPixmap(rect, styled);
            return;
        }
        drawGlyph(painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels: Qt asks for the size on screen times the pixel ratio.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            drawGlyph(&painter, QRect(QPoint(0, 0), size));
        }
        if (mode != QIcon::Normal && mode != QIcon::Active && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    // The size it was made for, for whoever asks the icon what sizes it has; it draws at any.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }

    QIconEngine *clone() const override { return new GlyphIconEngine(_codePoint, _colour, _size); }
    QString key() const override { return QStringLiteral("MaterialIconsGlyph"); }

private:
    // The font's glyphs fill its em square, which is as high as its line: at a pixel size equal
    // to the side of the square, a centred glyph fills the square as the icon set draws it.
    void drawGlyph(QPainter *painter, const QRect &rect) const {
        const QString family = fontFamily();
        if (family.isEmpty() || rect.isEmpty())
            return;
        QFont font(family);
        font.setPixelSize(qMin(rect.width(), rect.height()));
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
        font.setHintingPreference(QFont::PreferNoHinting);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(font);
        painter->setPen(_colour);
        const char32_t codePoint = _codePoint;
        painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
        painter->restore();
    }

    char32_t _codePoint;
    QColor _colour;
    int _size;
};

} // namespace

QString fontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qInfo().noquote() << QStringLiteral("图标字体加载失败");
            return QString();
        }
        return families.first();
    }();
    return family;
}

QIcon icon(Glyph glyph, const QColor &colour, int size) {
    if (!glyph)
        return QIcon();
    return QIcon(new GlyphIconEngine(glyph.codePoint(), colour, size));
}

QIcon sortOrderIcon(bool descending, const QColor &colour, int size) {
    return descending ? icon("arrow_downward", colour, size) : icon("arrow_upward", colour, size);
}

} // namespace MaterialIcons
