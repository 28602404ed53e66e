#pragma once

// The summary figures of the statement and record screens: a line of figures (a small grey
// label above a bold value in its colour) that scrolls sideways, with a thin indicator below
// it. The indicator follows the scroll bar's value and range, so a change of the window's
// width or of the figures' lengths moves its thumb without any scrolling.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

// The indicator's geometry for the width W it is laid out in: a track T = W - 24 wide (a
// margin of 12 at each side); with a maximum offset M above 0, a thumb T * T / (M + T) wide
// at offset / M * (T - thumb), clamped to 0 ... T - thumb. None when M is 0 or below (the
// track stays empty) or the track has no width.
struct ScrollThumb {
    double trackWidth = 0;
    double left = 0; // from the track's left end
    double width = 0;
};
std::optional<ScrollThumb> scrollThumb(double availableWidth, double offset, double maxExtent);

class SummaryStrip : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString label;
        QString value;
        QColor colour;
    };

    explicit SummaryStrip(QColor thumbColour, QWidget *parent = nullptr);

    // Replaces the figures.
    void setItems(const QList<Item> &items);
    // The figures centred in the line, each over its centre, with no indicator below (a row
    // that still scrolls sideways when it is wider than the strip). Set before `setItems`.
    void setCentred(bool centred);
    // One figure: the label in small grey type above the value in bold type of the colour.
    static QWidget *buildSummaryItem(const QString &label, const QString &value, const QColor &colour,
                                     QWidget *parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft);

    // The scroller's last known offset and maximum offset.
    double scrollOffset() const { return _offset; }
    double maxScrollExtent() const { return _maxExtent; }
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *indicator() const { return _indicator; }
    // The thumb as last drawn, none for an empty track.
    std::optional<ScrollThumb> thumb() const;

signals:
    void scrollChanged();

private:
    void _onSummaryScroll();

    bool _centred = false;

    QScrollArea *_scroll;
    QWidget *_figures;
    QHBoxLayout *_figuresLayout;
    QWidget *_indicator;
    double _offset = 0;
    double _maxExtent = 0;
};
