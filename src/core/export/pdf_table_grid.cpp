#include "export/pdf_table_grid.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

using namespace PdfTableStyle;

bool PdfTableStyle::isNumberText(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[¥￥]?\\s?[+-]?\\d[\\d,]*(\\.\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

QString PdfTableStyle::unbreakablePart(const QString &text) {
    const QString trimmed = text.trimmed();
    if (isNumberText(trimmed))
        return trimmed;
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}(?=$|[\\sT])\\S*"));
    const QRegularExpressionMatch match = date.match(trimmed);
    return match.hasMatch() ? match.captured() : QString();
}

namespace {

// Equal columns, as always, unless a column's widest number does not fit its share: such a
// column gets just the width of that number and the others share what is left equally, again
// and again until every number fits. Needs of 0 are columns without numbers. When the others'
// share would fall below `narrowest` (room for a couple of characters), the numbers do not fit.
std::optional<QList<double>> columnWidths(const QList<double> &needs, double width, double narrowest) {
    const qsizetype n = needs.size();
    if (std::accumulate(needs.begin(), needs.end(), 0.0) > width)
        return std::nullopt;
    QList<bool> fixed(n, false);
    qsizetype fixedCount = 0;
    double fixedWidth = 0;
    for (bool changed = true; changed && fixedCount < n;) {
        changed = false;
        const double share = (width - fixedWidth) / double(n - fixedCount);
        for (qsizetype c = 0; c < n; ++c)
            if (!fixed[c] && needs[c] > share) {
                fixed[c] = true;
                ++fixedCount;
                fixedWidth += needs[c];
                changed = true;
            }
    }
    QList<double> widths(n);
    if (fixedCount == n) { // every column holds numbers: the rest of the width goes to all alike
        for (qsizetype c = 0; c < n; ++c)
            widths[c] = needs[c] + (width - fixedWidth) / double(n);
        return widths;
    }
    const double share = (width - fixedWidth) / double(n - fixedCount);
    if (fixedCount > 0 && share < narrowest)
        return std::nullopt;
    for (qsizetype c = 0; c < n; ++c)
        widths[c] = fixed[c] ? needs[c] : share;
    return widths;
}

QList<double> edgesOf(const QList<double> &widths) {
    QList<double> edges{0};
    for (double w : widths)
        edges.append(edges.last() + w);
    return edges;
}

} // namespace

PdfTableGrid PdfTableGrid::compute(const PdfTableModel &model, const QFont &regular, const QFont &bold, double width,
                                   double scale, QPaintDevice *device) {
    const qsizetype n = model.header.size();
    PdfTableGrid grid;
    grid.edges.reserve(n + 1);
    for (qsizetype c = 0; c <= n; ++c)
        grid.edges.append(c * width / double(n));

    // The texts of each column that must stay on one line, with the font they are drawn in.
    QList<QStringList> dataNumbers(n), totalNumbers(n);
    bool anyNumber = false;
    for (const QStringList &row : model.rows)
        for (qsizetype c = 0; c < n; ++c)
            if (QString whole = unbreakablePart(row.at(c)); !whole.isEmpty()) {
                dataNumbers[c].append(std::move(whole));
                anyNumber = true;
            }
    for (const PdfSummaryItem &item : model.summary)
        if (item.kind == PdfSummaryItem::Kind::TotalRow)
            for (qsizetype c = 0; c < n && c < item.cells.size(); ++c)
                if (QString whole = unbreakablePart(item.cells.at(c)); !whole.isEmpty()) {
                    totalNumbers[c].append(std::move(whole));
                    anyNumber = true;
                }
    if (!anyNumber)
        return grid;

    auto widest = [device](const QStringList &texts, const QFont &font) {
        const QFontMetricsF metrics(font, device);
        double most = 0;
        for (const QString &text : texts)
            most = std::max(most, metrics.horizontalAdvance(text));
        return most;
    };
    QList<double> needs(n);
    for (double data = PdfTableStyle::dataPointSize; data >= smallestDataPointSize; data -= pointSizeStep) {
        const double total = data + (PdfTableStyle::totalPointSize - PdfTableStyle::dataPointSize);
        const QFont dataFont = sized(regular, data, false);
        const QFont totalFont = sized(bold, total, true);
        for (qsizetype c = 0; c < n; ++c) {
            const double dataNeed =
                dataNumbers[c].isEmpty() ? 0 : widest(dataNumbers[c], dataFont) + 2 * dataPaddingPt * scale;
            const double totalNeed =
                totalNumbers[c].isEmpty() ? 0 : widest(totalNumbers[c], totalFont) + 2 * headerPaddingPt * scale;
            const double need = std::max(dataNeed, totalNeed);
            // A device unit to spare, so that rounding never wraps a number that just fits.
            needs[c] = need > 0 ? std::ceil(need) + 1 : 0;
        }
        grid.dataPointSize = data;
        grid.totalPointSize = total;
        const double narrowest =
            2 * QFontMetricsF(dataFont, device).horizontalAdvance(u'字') + 2 * dataPaddingPt * scale;
        if (const auto widths = columnWidths(needs, width, narrowest)) {
            const bool equal = std::all_of(widths->begin(), widths->end(),
                                           [&](double w) { return w == width / double(n); });
            if (data != PdfTableStyle::dataPointSize || !equal)
                grid.edges = edgesOf(*widths);
            return grid;
        }
    }
    // Even the smallest size is too wide: each column gets at least an equal share in the sum.
    QList<double> weights(n);
    for (qsizetype c = 0; c < n; ++c)
        weights[c] = std::max(needs[c], width / double(n));
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    for (double &w : weights)
        w = width * w / sum;
    grid.edges = edgesOf(weights);
    return grid;
}
