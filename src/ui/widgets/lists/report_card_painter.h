#pragma once

// Painting the record cards of the reports: the white rounded card, its fonts, the line
// "数量: …" with the party beside it, the note on one line, and the card's height.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

class ReportCardPainter {
public:
    // Paints the card inside `rect` with `font` as the base of its fonts.
    ReportCardPainter(QPainter *painter, const QRect &rect, const QFont &font);
    ~ReportCardPainter();

    QPainter *painter() const { return _painter; }
    // The card's content area.
    const QRect &inner() const { return _inner; }
    const QFont &base() const { return _base; }
    const QFont &bold() const { return _bold; }
    const QFont &small() const { return _small; }

    // At `y`: "数量: ", then `quantity` bold in `colour` and `unitSuffix` plain, then the person
    // icon and `party` cut with an ellipsis at the card's edge.
    void quantityAndParty(int y, const QString &quantity, const QColor &colour, const QString &unitSuffix,
                          const QString &party) const;
    // At `y`: "备注: " in `labelColour` and the note on one line, cut with an ellipsis.
    void note(int y, const QString &note, const QColor &labelColour) const;

    // The height of a card, with or without its note line.
    static int height(bool withNote) { return withNote ? 140 : 114; }

    static constexpr int lineHeight = 22;

private:
    QPainter *_painter;
    QRect _inner;
    QFont _base;
    QFont _bold;
    QFont _small;
};
