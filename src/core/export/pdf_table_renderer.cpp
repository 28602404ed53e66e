#include "export/pdf_table_renderer.h"

#include "export/pdf_table_grid.h"
#include "export/pdf_text_layer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

using namespace PdfTableStyle;

namespace {

// Sizes and colours of the document, in points and 0-255 greys.
constexpr double marginPt = 40;
constexpr int resolutionDpi = 1200;
constexpr double borderPt = 0.5;
const QColor borderColor(224, 224, 224);
const QColor headerBackground(238, 238, 238);
const QColor totalBackground(245, 245, 245);
const QColor infoColor(97, 97, 97);
const QColor ruleColor(189, 189, 189);
const QColor textColor(0, 0, 0);
constexpr int cellLineLimit = 2;
const QString cutMark = QStringLiteral("…");

QString flattened(QString text) {
    text.remove(u'\r');
    text.replace(u'\n', u' ');
    return text;
}

// One block of text laid out in a column of the page: left edge, width and colour.
struct TextColumn {
    QString text;
    QFont font;
    QColor color = textColor;
    double x = 0;     // device units, from the left margin
    double width = 0; // device units
    int maxLines = 0; // 0: no limit
};

struct LaidOutColumn {
    std::unique_ptr<QTextLayout> layout;
    QColor color;
    double x = 0;
};

// The page flow: a cursor going down the text area, opening a new page when a block no longer
// fits.
class PageFlow {
public:
    PageFlow(QPdfWriter &writer, const PdfTableRenderer::RowObserver &observer)
        : _writer(writer), _observer(observer), _scale(writer.resolution() / 72.0) {
        const QRectF area = writer.pageLayout().paintRect(QPageLayout::Point);
        _width = area.width() * _scale;
        _height = area.height() * _scale;
        _painter.begin(&writer);
    }

    ~PageFlow() { _painter.end(); }

    double pt(double points) const { return points * _scale; }
    double width() const { return _width; }

    void gap(double points) { _y += pt(points); }

    // Text blocks side by side, drawn line by line so that a long text may go on to the next page.
    void text(const std::vector<TextColumn> &columns, double spaceBelowPt) {
        std::vector<LaidOutColumn> laidOut;
        int lineRows = 0;
        for (const TextColumn &column : columns) {
            laidOut.push_back(_layout(column));
            lineRows = std::max(lineRows, laidOut.back().layout->lineCount());
        }
        for (int i = 0; i < lineRows; ++i) {
            double height = 0;
            for (const LaidOutColumn &column : laidOut)
                if (i < column.layout->lineCount())
                    height = std::max(height, column.layout->lineAt(i).height());
            _makeRoom(height);
            for (const LaidOutColumn &column : laidOut) {
                if (i >= column.layout->lineCount())
                    continue;
                const QTextLine line = column.layout->lineAt(i);
                _painter.setPen(column.color);
                line.draw(&_painter, QPointF(column.x, _y - line.y()));
            }
            _y += height;
        }
        gap(spaceBelowPt);
    }

    // A heading with a rule under it; the rule is the heavier the higher the level.
    // The summary heading is told to the observer.
    void heading(const QString &title, const QFont &font, double rulePt, bool observed = false) {
        const int startPage = _page;
        const double startY = _y;
        text({{flattened(title), font, textColor, 0, _width, 0}}, 4);
        _makeRoom(pt(rulePt));
        _painter.setPen(QPen(ruleColor, pt(rulePt)));
        const double y = _y + pt(rulePt) / 2;
        _painter.drawLine(QPointF(0, y), QPointF(_width, y));
        _y += pt(rulePt);
        if (observed && _observer) {
            const double top = _page == startPage ? startY : 0;
            _observer({PdfTableRenderer::RowKind::SummaryHeading, _page, top / _scale, (_y - top) / _scale, {},
                       font.pointSizeF()});
        }
        gap(4);
    }

    // The height that a text block needs on the page before any of it can be drawn: its first
    // line (a longer text goes on line by line, onto the next page if need be).
    double firstLineHeight(const std::vector<TextColumn> &columns) {
        double height = 0;
        for (const TextColumn &column : columns) {
            const LaidOutColumn laidOut = _layout(column);
            if (laidOut.layout->lineCount() > 0)
                height = std::max(height, laidOut.layout->lineAt(0).height());
        }
        return height;
    }

    // The height of a heading with its rule and the space under it.
    double headingHeight(const QString &title, const QFont &font, double rulePt) {
        const LaidOutColumn laidOut = _layout({flattened(title), font, textColor, 0, _width, 0});
        return _heightOf(*laidOut.layout) + pt(4) + pt(rulePt) + pt(4);
    }

    double rowHeight(const QStringList &cells, const QFont &font, double paddingPt, const QList<double> &edges) {
        return _layoutRow(cells, font, paddingPt, edges).height;
    }

    // A gap, unless what must follow it, kept together, no longer fits under it: then a new page.
    void gapKeepingTogether(double gapPt, double keptHeight) {
        if (_y > 0 && _y + pt(gapPt) + keptHeight > _height)
            _newPage();
        else
            gap(gapPt);
    }

    // One table row on the columns given (device units from the left margin), borders round every
    // cell, each cell cut after its second line.
    void tableRow(const QStringList &cells, const QFont &font, double paddingPt, const QColor *background,
                  PdfTableRenderer::RowKind kind, const QList<double> &edges) {
        if (cells.isEmpty())
            return;
        const LaidOutRow row = _layoutRow(cells, font, paddingPt, edges);
        _makeRoom(row.height);
        if (background)
            _painter.fillRect(QRectF(0, _y, edges.at(cells.size()), row.height), *background);
        _painter.setPen(textColor);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QTextLayout &layout = *row.columns[c].layout;
            // A column too narrow for even one character keeps its text inside its own cell.
            const double cellWidth = edges.at(c + 1) - edges.at(c);
            const bool overflows = layout.maximumWidth() > cellWidth - 2 * pt(paddingPt);
            if (overflows)
                _painter.setClipRect(QRectF(edges.at(c), _y, cellWidth, row.height));
            layout.draw(&_painter, QPointF(row.columns[c].x, _y + pt(paddingPt)));
            if (overflows)
                _painter.setClipping(false);
        }
        _painter.setPen(QPen(borderColor, pt(borderPt)));
        _painter.setBrush(Qt::NoBrush);
        for (qsizetype c = 0; c < cells.size(); ++c)
            _painter.drawRect(QRectF(edges.at(c), _y, edges.at(c + 1) - edges.at(c), row.height));
        if (_observer) {
            QList<double> edgesPt;
            for (qsizetype c = 0; c <= cells.size(); ++c)
                edgesPt.append(edges.at(c) / _scale);
            _observer({kind, _page, _y / _scale, row.height / _scale, edgesPt, font.pointSizeF()});
        }
        _y += row.height;
    }

private:
    struct LaidOutRow {
        std::vector<LaidOutColumn> columns;
        double height = 0;
    };

    LaidOutRow _layoutRow(const QStringList &cells, const QFont &font, double paddingPt, const QList<double> &edges) {
        const double padding = pt(paddingPt);
        LaidOutRow row;
        double contentHeight = 0;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const double columnWidth = edges.at(c + 1) - edges.at(c);
            TextColumn column{flattened(cells.at(c)), font, textColor, edges.at(c) + padding,
                              std::max(columnWidth - 2 * padding, 1.0), cellLineLimit};
            row.columns.push_back(_layout(column));
            contentHeight = std::max(contentHeight, _heightOf(*row.columns.back().layout));
        }
        row.height = contentHeight + 2 * padding;
        return row;
    }

    // The text in lines of the column's width, at most its line limit. A text that goes on past
    // the limit ends its last line with the cut mark, so that a cut is never silent.
    LaidOutColumn _layout(const TextColumn &column) {
        auto [layout, cut] = _lines(column.text, column);
        if (cut) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const QString head = column.text.left(last.textStart());
            const QFontMetricsF metrics(column.font, &_writer);
            QString tail = metrics.elidedText(column.text.mid(last.textStart()), Qt::ElideRight, column.width);
            if (!tail.endsWith(cutMark))
                tail = cutMark;
            // The measured width and the laid-out line may differ by a hair: shorten until it fits.
            for (;;) {
                std::tie(layout, cut) = _lines(head + tail, column);
                if (!cut || tail == cutMark)
                    break;
                QString kept = tail.chopped(cutMark.size());
                kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1);
                tail = kept + cutMark;
            }
        }
        return {std::move(layout), column.color, column.x};
    }

    // Lays the text out in at most the column's line limit; tells whether text was left over.
    std::pair<std::unique_ptr<QTextLayout>, bool> _lines(const QString &text, const TextColumn &column) {
        auto layout = std::make_unique<QTextLayout>(text, column.font, &_writer);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        double y = 0;
        qsizetype end = 0;
        for (int n = 0; column.maxLines == 0 || n < column.maxLines; ++n) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(column.width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            end = line.textStart() + line.textLength();
        }
        layout->endLayout();
        const bool cut = column.maxLines > 0 && !QStringView(text).mid(end).trimmed().isEmpty();
        return {std::move(layout), cut};
    }

    static double _heightOf(const QTextLayout &layout) {
        double height = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            height += layout.lineAt(i).height();
        return height;
    }

    void _makeRoom(double height) {
        if (_y > 0 && _y + height > _height)
            _newPage();
    }

    void _newPage() {
        _writer.newPage();
        ++_page;
        _y = 0;
    }

    QPdfWriter &_writer;
    const PdfTableRenderer::RowObserver &_observer;
    QPainter _painter;
    double _scale;
    double _width = 0;
    double _height = 0;
    double _y = 0;
    int _page = 1;
};

// The radicals of the two fonts that share a glyph with an ideograph, worked out once per pair
// of fonts in a run: it reads the glyph of every ideograph of both fonts. Documents may be built
// on several threads at once.
QHash<char32_t, char32_t> radicalsOf(const PdfTableRenderer::Fonts &fonts) {
    static std::mutex lock;
    static QHash<QString, QHash<char32_t, char32_t>> known;
    const QString key = fonts.regular.key() + u'\n' + fonts.bold.key();
    {
        std::lock_guard guard(lock);
        if (const auto found = known.constFind(key); found != known.cend())
            return *found;
    }
    const QHash<char32_t, char32_t> radicals = PdfTextLayer::radicalsSharingGlyphs({fonts.regular, fonts.bold});
    std::lock_guard guard(lock);
    known.insert(key, radicals);
    return radicals;
}

} // namespace

PdfTableRenderer::PdfTableRenderer(Fonts fonts, RowObserver observer, CancelFlag cancel)
    : _fonts(std::move(fonts)), _observer(std::move(observer)), _cancel(std::move(cancel)) {}

QByteArray PdfTableRenderer::render(const PdfTableModel &model) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolutionDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point));
        writer.setTitle(model.title);
        writer.setCreator(QStringLiteral("Valdrin"));

        const QFont title = sized(_fonts.bold, 18, true);
        const QFont info = sized(_fonts.regular, 9, false);
        const QFont headerCell = sized(_fonts.bold, headerPointSize, true);
        const QFont summaryHeading = sized(_fonts.bold, 14, true);
        const QFont summaryLabel = sized(_fonts.bold, 10, true);
        const QFont summaryText = sized(_fonts.regular, 10, false);

        PageFlow flow(writer, _observer);
        const PdfTableGrid grid = model.header.isEmpty()
                                      ? PdfTableGrid{}
                                      : PdfTableGrid::compute(model, _fonts.regular, _fonts.bold, flow.width(),
                                                              flow.pt(1), &writer);
        const QFont dataCell = sized(_fonts.regular, grid.dataPointSize, false);
        const QFont totalCell = sized(_fonts.bold, grid.totalPointSize, true);

        flow.heading(model.title, title, 1);
        flow.gap(10);

        if (!model.infoLines.isEmpty()) {
            for (const QString &line : model.infoLines)
                flow.text({{flattened(line), info, infoColor, 0, flow.width(), 0}}, 4);
            flow.gap(10);
        }

        if (model.hasTable()) {
            flow.tableRow(model.header, headerCell, headerPaddingPt, &headerBackground, RowKind::Header, grid.edges);
            for (const QStringList &row : model.rows) {
                if (_cancel.isCancelled())
                    break; // the document is closed as it stands and dropped below
                flow.tableRow(row, dataCell, dataPaddingPt, nullptr, RowKind::Data, grid.edges);
            }
        }

        if (!model.summary.isEmpty()) {
            const double labelWidth = flow.width() * 2 / 5;
            auto summaryColumns = [&](const PdfSummaryItem &item) -> std::vector<TextColumn> {
                if (item.kind == PdfSummaryItem::Kind::Text)
                    return {{flattened(item.line), summaryText, textColor, 0, flow.width(), 0}};
                return {{flattened(item.cells.at(0)), summaryLabel, textColor, 0, labelWidth, 0},
                        {flattened(item.cells.at(1)), summaryText, textColor, labelWidth, flow.width() - labelWidth, 0}};
            };
            // The heading stays with what follows it: when the first summary line does not fit
            // under it, the heading starts the next page.
            const PdfSummaryItem &first = model.summary.first();
            const double firstHeight = first.kind == PdfSummaryItem::Kind::TotalRow
                                           ? flow.rowHeight(first.cells, totalCell, headerPaddingPt, grid.edges)
                                           : flow.firstLineHeight(summaryColumns(first));
            const QString headingText = QStringLiteral("汇总信息");
            flow.gapKeepingTogether(20, flow.headingHeight(headingText, summaryHeading, 0.5) + flow.pt(10) + firstHeight);
            flow.heading(headingText, summaryHeading, 0.5, true);
            flow.gap(10);
            for (const PdfSummaryItem &item : model.summary) {
                if (item.kind == PdfSummaryItem::Kind::TotalRow)
                    flow.tableRow(item.cells, totalCell, headerPaddingPt, &totalBackground, RowKind::Total, grid.edges);
                else
                    flow.text(summaryColumns(item), 4);
            }
        }
    }
    _cancel.throwIfCancelled();
    return PdfTextLayer::readAsWritten(bytes, radicalsOf(_fonts));
}
