/*
 * Shows a row of figures in a scroll area whose own bars are hidden, and draws a slim indicator in
 * their place. The hidden horizontal bar still holds the scroll state: its signals reach
 * _onSummaryScroll(), which stores offset and extent, repaints the indicator and emits
 * scrollChanged(). The indicator reads those stored values back through the strip, and
 * scrollThumb() turns them into geometry for both the painting and thumb().
 */
#include "widgets/lists/summary_strip.h"

#include "styling/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

std::optional<ScrollThumb> scrollThumb(double availableWidth, double offset, double maxExtent) {
    const double track = availableWidth - 24;
    // An extent of 0 means that everything fits; leaving here also keeps the division by it below
    // from happening.
    if (maxExtent <= 0 || track <= 0)
        return std::nullopt;
    ScrollThumb thumb;
    thumb.trackWidth = track;
    // The thumb is to the track as the track is to the whole content. For a width of 324 the track
    // is 300; with an extent of 300 the thumb is 150 wide, and an offset of 150 puts it at 75,
    // halfway along its free 150.
    thumb.width = track * track / (maxExtent + track);
    thumb.left = std::clamp(offset / maxExtent * (track - thumb.width), 0.0, track - thumb.width);
    return thumb;
}

namespace {

// The track and thumb under the figures line.
class ScrollIndicator : public QWidget {
public:
    // The strip is both the source of the scroll state and the parent, so the pointer is borrowed
    // and never deleted here.
    ScrollIndicator(const SummaryStrip *strip, QColor thumbColour, QWidget *parent)
        : QWidget(parent), _strip(strip), _thumbColour(thumbColour) {
        setFixedHeight(12);
        setObjectName(QStringLiteral("summaryScrollIndicator"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double y = (height() - 4) / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(MaterialColors::grey.shade(300));
        // The track comes first and without conditions, so it stays visible when there is no
        // thumb; the thumb is painted over it.
        p.drawRoundedRect(QRectF(12, y, std::max(0, width() - 24), 4), 2, 2);
        if (const auto thumb = scrollThumb(width(), _strip->scrollOffset(), _strip->maxScrollExtent())) {
            p.setBrush(_thumbColour);
            p.drawRoundedRect(QRectF(12 + thumb->left, y, thumb->width, 4), 2, 2);
        }
    }

private:
    const SummaryStrip *_strip;
    QColor _thumbColour;
};

} // namespace

SummaryStrip::SummaryStrip(QColor thumbColour, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("summaryScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _figures = new QWidget();
    _figuresLayout = new QHBoxLayout(_figures);
    _figuresLayout->setContentsMargins(12, 4, 12, 4);
    _figuresLayout->setSpacing(24);
    // The scroll area takes ownership of the figures widget here. Its layout has to be in place
    // before this call, or the widget would not show properly.
    _scroll->setWidget(_figures);
    layout->addWidget(_scroll);
    _indicator = new ScrollIndicator(this, thumbColour, this);
    layout->addWidget(_indicator);

    // Connected last, because the slot uses the indicator. A resize may change only the range and
    // scrolling only the value, so both signals are needed.
    QScrollBar *bar = _scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &SummaryStrip::_onSummaryScroll);
    connect(bar, &QScrollBar::rangeChanged, this, &SummaryStrip::_onSummaryScroll);
}

void SummaryStrip::setItems(const QList<Item> &items) {
    // Stretches are layout items without a widget; deleting their null widget does nothing. The
    // widget is fetched from its item before the item is freed.
    while (QLayoutItem *item = _figuresLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A stretch on both sides centres the row; the trailing one alone keeps it at the left.
    if (_centred)
        _figuresLayout->addStretch();
    for (const Item &item : items) {
        QWidget *figure = buildSummaryItem(item.label, item.value, item.colour, _figures,
                                           _centred ? Qt::AlignHCenter : Qt::AlignLeft);
        _figuresLayout->addWidget(figure);
        // Shown now, not when the layout gets to it: the height below counts only shown figures.
        figure->show();
    }
    _figuresLayout->addStretch();
    _scroll->setFixedHeight(_figures->sizeHint().height());
}

// Only the indicator changes at once. Figures already built keep their alignment until the next
// setItems().
void SummaryStrip::setCentred(bool centred) {
    _centred = centred;
    _indicator->setVisible(!centred);
}

QWidget *SummaryStrip::buildSummaryItem(const QString &label, const QString &value, const QColor &colour,
                                        QWidget *parent, Qt::Alignment alignment) {
    auto *item = new QWidget(parent);
    item->setObjectName(QStringLiteral("summaryItem"));
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name = new QLabel(item);
    name->setObjectName(QStringLiteral("summaryItemLabel"));
    // Plain text keeps a label or value containing markup from being read as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setText(label);
    name->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    auto *figure = new QLabel(item);
    figure->setObjectName(QStringLiteral("summaryItemValue"));
    figure->setTextFormat(Qt::PlainText);
    figure->setText(value);
    // QColor::name() writes #rrggbb, so an alpha in the colour is dropped.
    figure->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: bold;").arg(colour.name()));
    column->addWidget(name, 0, alignment);
    column->addWidget(figure, 0, alignment);
    return item;
}

std::optional<ScrollThumb> SummaryStrip::thumb() const {
    return scrollThumb(_indicator->width(), _offset, _maxExtent);
}

void SummaryStrip::_onSummaryScroll() {
    const QScrollBar *bar = _scroll->horizontalScrollBar();
    // Measured from the bar's minimum, so the start of the row is offset 0.
    const double offset = bar->value() - bar->minimum();
    const double extent = bar->maximum() - bar->minimum();
    // Both signals can report the same state; this spares a second repaint and emission.
    if (offset == _offset && extent == _maxExtent)
        return;
    // Stored before the signal goes out, so listeners that ask for thumb() get the new position.
    _offset = offset;
    _maxExtent = extent;
    _indicator->update();
    emit scrollChanged();
}
