#pragma once

#include "books/record_search.h"
#include "notifications/highlight_info.h"

#include <QAbstractListModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>

// One line of a record card below its title: an icon and a text ("客户: 张三").
struct RecordCardLine {
    QIcon icon;
    QString text;
};

// A small rounded box of bold text before a card's title ("采购" green, "退货" red).
struct RecordBadge {
    QString text;
    QColor foreground;
    QColor background;
};

// The right-hand column and the note of a money card (income, remittance): the signed amount in
// its colour, for a receipt with a discount the struck-through price before it and the
// discount, the payment method's badge, and the note shown in a box tinted like the card.
struct MoneyCardParts {
    QString amountText;                    // "¥100.00", "-¥30.00"
    QColor amountColour;
    std::optional<QString> originalPrice;  // "原价: ¥120.00"
    std::optional<QString> discount;       // "优惠: ¥20.00"
    RecordBadge payment;
    std::optional<QString> note;           // "备注: ..."
};

// One record of a list screen as its card shows it and its search finds it, built once per
// loading.
struct RecordRow {
    qint64 id = 0;
    std::optional<QString> createdAt;
    QString title;    // the product name
    QString dateText; // as stored, "未知日期" when there is none
    QList<RecordCardLine> lines;
    // Shared by every row of its kind: a badge's text and colours in each row of a list of a
    // million cost more than the rest of its card.
    std::shared_ptr<const RecordBadge> badge;
    // A money card: the badge and the lines at the left, these parts at the right. Held apart
    // so that a goods card, which has none, carries a pointer rather than their room.
    std::shared_ptr<const MoneyCardParts> money;
    RecordSearchEntry search;
};

// The loaded records of a list screen, in the repository's order. Each row gives its card
// through roles (one per line), its tint through Qt::BackgroundRole (from the highlight
// information, asked per drawn row), and its raw values.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DateTextRole,
        CreatedAtRole,
        LineCountRole,
        HighlightOpRole, // "CREATE", "UPDATE" or an invalid value
        BadgeTextRole,   // invalid for a card without badge
        BadgeColourRole,
        BadgeBackgroundRole,
        // A money card's parts; invalid for a goods card.
        AmountTextRole,
        AmountColourRole,
        OriginalPriceRole,
        DiscountTextRole,
        PaymentTextRole,
        PaymentColourRole,
        PaymentBackgroundRole,
        NoteRole,
        FirstLineRole = Qt::UserRole + 100, // + n: the text of line n
        FirstLineIconRole = Qt::UserRole + 200,
    };
    static int lineRole(int line) { return FirstLineRole + line; }

    explicit RecordListModel(QObject *parent = nullptr);
    // The rows of a long list are let go on a thread of the pool: freeing a million rows holds
    // the UI thread for a second. (Their icons draw glyphs and hold nothing of the UI thread.)
    ~RecordListModel() override;

    void setRows(QList<RecordRow> rows);
    // Adds the rows of `parts` after the last one, in one insertion (a loading that shows its
    // records as they come in).
    void appendRows(QList<QList<RecordRow>> parts);
    const RecordRow &row(int position) const;
    // Replaces the highlight information the tints are drawn from.
    void setHighlight(HighlightInfo info);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // The rows in the parts they came in, and the position of each part's first row. A part is
    // kept as it came: joining parts into one list moved every row again, on the UI thread, and
    // touched the memory of a list of 100,000 rows there for the first time.
    QList<QList<RecordRow>> _parts;
    // Lets rows that are no longer shown go, off the UI thread when there are many.
    static void _release(QList<QList<RecordRow>> parts, int rowCount);
    QList<int> _partStarts;
    int _rowCount = 0;
    HighlightInfo _highlight;
};

// The shown records: the loaded ones that pass the screen's search, in their loaded order (no
// sorting). The test is the plain RecordFilter.
class RecordFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordFilterProxy(QObject *parent = nullptr);
    void setFilter(RecordFilter filter);
    const RecordFilter &filter() const { return _filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    RecordFilter _filter;
    // No criterion in force: every row passes without its search texts being read. Rows
    // added to a long list then cost the proxy no visit to each new row's memory.
    bool _passesAll = true;
};

// The tint of a highlighted record: light green for "CREATE", light blue for "UPDATE".
QColor highlightTint(const QString &operation);
