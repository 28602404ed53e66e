/*
 * Sizes a header's sections from a list of widths, at once and again on every resize. The widths
 * live in a property of the header, so the one Spreader installed on it picks up the newest list
 * through apply.
 */
#include "widgets/lists/spread_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>

namespace {

constexpr const char *kWidthsProperty = "spreadColumnWidths";
constexpr const char *kFollowedProperty = "spreadColumnsFollowed";

void apply(QHeaderView *header) {
    const QList<int> widths = header->property(kWidthsProperty).value<QList<int>>();
    int sum = 0;
    for (int w : widths)
        sum += w;
    // With no widths the sections stay as they are, and the division below never meets a zero sum.
    if (sum <= 0)
        return;
    const int room = header->width();
    const int count = qMin(int(widths.size()), header->count());
    if (room <= sum) {
        for (int i = 0; i < count; ++i)
            header->resizeSection(i, widths.at(i));
        return;
    }
    // In proportion, the last column taking what rounding left over.
    int used = 0;
    for (int i = 0; i < count; ++i) {
        // Widths 100, 200, 100 in a room of 1001 give 250, 500 and then 251. The 64-bit product
        // avoids overflow.
        const int size = i + 1 == count ? room - used : int(qint64(widths.at(i)) * room / sum);
        header->resizeSection(i, size);
        used += size;
    }
}

class Spreader : public QObject {
public:
    explicit Spreader(QHeaderView *header) : QObject(header), _header(header) { header->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _header && event->type() == QEvent::Resize)
            apply(_header);
        return false;
    }

private:
    QPointer<QHeaderView> _header;
};

} // namespace

void spreadColumns(QHeaderView *header, const QList<int> &widths) {
    header->setStretchLastSection(false);
    header->setProperty(kWidthsProperty, QVariant::fromValue(widths));
    // The flag keeps repeated calls from adding a second filter to the same header.
    if (!header->property(kFollowedProperty).toBool()) {
        header->setProperty(kFollowedProperty, true);
        new Spreader(header);
    }
    apply(header);
}
