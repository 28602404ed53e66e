#include "export/pdf_table_renderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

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

QString flattened(QString text) {
    text.remove(u'\r');
    text.replace(u'\n', u' ');
    return text;
}

QFont sized(QFont font, double points, bool bold) {
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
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

    // One table row: equal columns across the text area, borders round every cell, each cell
    // cut after its second line.
    void tableRow(const QStringList &cells, const QFont &font, double paddingPt, const QColor *background,
                  PdfTableRenderer::RowKind kind) {
        if (cells.isEmpty())
            return;
        const double columnWidth = _width / cells.size();
        const double padding = pt(paddingPt);
        std::vector<LaidOutColumn> laidOut;
        double contentHeight = 0;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            TextColumn column{flattened(cells.at(c)), font, textColor, c * columnWidth + padding,
                              std::max(columnWidth - 2 * padding, 1.0), cellLineLimit};
            laidOut.push_back(_layout(column));
            contentHeight = std::max(contentHeight, _heightOf(*laidOut.back().layout));
        }
        const double rowHeight = contentHeight + 2 * padding;
        _makeRoom(rowHeight);
        if (background)
            _painter.fillRect(QRectF(0, _y, _width, rowHeight), *background);
        _painter.setPen(textColor);
        for (const LaidOutColumn &column : laidOut)
            column.layout->draw(&_painter, QPointF(column.x, _y + padding));
        _painter.setPen(QPen(borderColor, pt(borderPt)));
        _painter.setBrush(Qt::NoBrush);
        for (qsizetype c = 0; c < cells.size(); ++c)
            _painter.drawRect(QRectF(c * columnWidth, _y, columnWidth, rowHeight));
        if (_observer) {
            QList<double> edges;
            for (qsizetype c = 0; c <= cells.size(); ++c)
                edges.append(c * columnWidth / _scale);
            _observer({kind, _page, _y / _scale, rowHeight / _scale, edges, font.pointSizeF()});
        }
        _y += rowHeight;
    }

private:
    LaidOutColumn _layout(const TextColumn &column) {
        auto layout = std::make_unique<QTextLayout>(column.text, column.font, &_writer);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        double y = 0;
        for (int n = 0; column.maxLines == 0 || n < column.maxLines; ++n) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(column.width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return {std::move(layout), column.color, column.x};
    }

    static double _heightOf(const QTextLayout &layout) {
        double height = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            height += layout.lineAt(i).height();
        return height;
    }

    void _makeRoom(double height) {
        if (_y > 0 && _y + height > _height) {
            _writer.newPage();
            ++_page;
            _y = 0;
        }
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

} // namespace

PdfTableRenderer::PdfTableRenderer(Fonts fonts, RowObserver observer)
    : _fonts(std::move(fonts)), _observer(std::move(observer)) {}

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
        const QFont headerCell = sized(_fonts.bold, 9, true);
        const QFont dataCell = sized(_fonts.regular, 8, false);
        const QFont summaryHeading = sized(_fonts.bold, 14, true);
        const QFont summaryLabel = sized(_fonts.bold, 10, true);
        const QFont summaryText = sized(_fonts.regular, 10, false);

        PageFlow flow(writer, _observer);
        flow.heading(model.title, title, 1);
        flow.gap(10);

        if (!model.infoLines.isEmpty()) {
            for (const QString &line : model.infoLines)
                flow.text({{flattened(line), info, infoColor, 0, flow.width(), 0}}, 4);
            flow.gap(10);
        }

        if (model.hasTable()) {
            flow.tableRow(model.header, headerCell, 6, &headerBackground, RowKind::Header);
            for (const QStringList &row : model.rows)
                flow.tableRow(row, dataCell, 4, nullptr, RowKind::Data);
        }

        if (!model.summary.isEmpty()) {
            flow.gap(20);
            flow.heading(QStringLiteral("汇总信息"), summaryHeading, 0.5, true);
            flow.gap(10);
            const double labelWidth = flow.width() * 2 / 5;
            for (const PdfSummaryItem &item : model.summary) {
                switch (item.kind) {
                case PdfSummaryItem::Kind::TotalRow:
                    flow.tableRow(item.cells, headerCell, 6, &totalBackground, RowKind::Total);
                    break;
                case PdfSummaryItem::Kind::Text:
                    flow.text({{flattened(item.line), summaryText, textColor, 0, flow.width(), 0}}, 4);
                    break;
                case PdfSummaryItem::Kind::Pair:
                    flow.text({{flattened(item.cells.at(0)), summaryLabel, textColor, 0, labelWidth, 0},
                               {flattened(item.cells.at(1)), summaryText, textColor, labelWidth,
                                flow.width() - labelWidth, 0}},
                              4);
                    break;
                }
            }
        }
    }
    return bytes;
}
