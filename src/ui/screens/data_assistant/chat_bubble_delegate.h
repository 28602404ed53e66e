#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <functional>

// Paints the data assistant's messages as bubbles: the question on the right on pale green,
// the welcome message on the left on pale blue, answers on the left on white; at most 80 % of
// the window wide, a small copy icon in the lower right corner. The bubbles of answers in view
// are widgets laid over their rows (selectable Markdown, the reasoning panel, tables); the
// delegate paints nothing under them and takes their height. Heights are kept per row until
// the row, the width or the list changes.
class ChatBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `widgetHeight(row, width)` is the height of the widget over a row, or -1 when it has none.
    ChatBubbleDelegate(std::function<int(int row, int width)> widgetHeight, QObject *parent = nullptr);

    static constexpr int sideInset = 16;
    static constexpr int verticalGap = 6;
    static constexpr int padding = 12;
    static constexpr int copyIconSize = 16;

    // The widest a bubble may be in a row of `rowWidth` in a window `windowWidth` wide.
    static int maxBubbleWidth(int rowWidth, int windowWidth);
    // The bubble of a painted row, and its copy icon, within the row's rectangle.
    QRect bubbleRect(const QRect &row, const QModelIndex &index) const;
    QRect copyIconRect(const QRect &row, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Places a row's widget as the base class does, without measuring the row's text (a whole
    // answer, laid out anew for every placement) on the way.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The row's height must be measured again (its text, its widget or its panel changed).
    void invalidate(int row);
    // Measures the row again and lets the view lay it out anew (later, not at once); a row whose
    // widget keeps the height it was measured at stays as it is.
    void remeasure(const QModelIndex &index);
    void invalidateAll();
    void setWindowWidth(int width) { _windowWidth = width; }

    static QFont textFont();

private:
    QSize _textSize(const QString &text, int maxWidth) const;
    // The height of a long answer that has no widget yet, estimated from its length: measuring
    // it exactly lays out all of it (seconds for 100,000 characters); its widget measures it.
    int _estimatedTextHeight(const QString &text, int maxWidth) const;
    std::function<int(int, int)> _widgetHeight;
    mutable QHash<int, QPair<int, int>> _heights; // row -> (row width, height)
    int _windowWidth = 800;
};
