/*
 * Turns a scrolling list into a wheel by tying scroll position to index: the value is the index
 * times kRowHeight, and blank rows at both ends let the first and last text reach the middle.
 * Scrolling moves `_picked` to the nearest row, and a short timer then aligns the list; a click,
 * the start index and showing the dialog go the other way, from index to scroll position. The
 * delegate reads `_picked` while painting, so a change needs a repaint. Only the confirm button
 * copies `_picked` to `_chosen`, the result that pick hands on.
 */
#include "widgets/pickers/wheel_picker_dialog.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "widgets/pickers/date_picker_dialog.h"
#include "widgets/tab_chain.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Two blank rows above and below the texts, so that the first and the last can sit in the middle.
constexpr int kPadding = 2;

// Paints the picked row larger, bold and in the accent colour, and the others grey. It asks the
// dialog for the index at each paint, so it has no copy that could fall behind.
class WheelDelegate : public QStyledItemDelegate {
public:
    // A view does not own its delegate, so the dialog is made the parent and deletes it; the cast
    // serves only that.
    WheelDelegate(const WheelPickerDialog *dialog, QColor accent) : QStyledItemDelegate(const_cast<WheelPickerDialog *>(dialog)), _dialog(dialog), _accent(accent) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool picked = index.row() - kPadding == _dialog->pickedIndex();
        painter->save();
        QFont font = option.font;
        font.setPixelSize(picked ? 17 : 15);
        font.setBold(picked);
        painter->setFont(font);
        painter->setPen(picked ? _accent : QColor(0x75, 0x75, 0x75));
        painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignCenter,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 24));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        // The height must stay kRowHeight, because the scroll arithmetic counts in it.
        return {120, WheelPickerDialog::kRowHeight};
    }

private:
    const WheelPickerDialog *_dialog;
    QColor _accent;
};

// The band behind the middle row.
class WheelBand : public QWidget {
public:
    WheelBand(QWidget *parent, QColor accent) : QWidget(parent), _accent(accent) {
        // Clicks and wheel turns pass through the band to the list.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QColor line = _accent;
        line.setAlpha(120);
        p.setPen(line);
        // At a height of 200 the lines lie at 80 and 120, around the third of five visible rows.
        const int top = (height() - WheelPickerDialog::kRowHeight) / 2;
        p.drawLine(0, top, width(), top);
        p.drawLine(0, top + WheelPickerDialog::kRowHeight, width(), top + WheelPickerDialog::kRowHeight);
    }

private:
    QColor _accent;
};

} // namespace

WheelPickerDialog::WheelPickerDialog(QWidget *context, const QString &title, const QStringList &labels,
                                     int startIndex, const QColor &accent)
    : OverlayDialog(context, true), _wheel(new QListView(this)), _model(new QStringListModel(this)) {
    setObjectName(QStringLiteral("wheelPickerDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(heading, "overlayTitle");
    layout->addWidget(heading);

    QStringList rows(kPadding);
    rows += labels;
    rows += QStringList(kPadding);
    _model->setStringList(rows);
    _wheel->setObjectName(QStringLiteral("wheelList"));
    _wheel->setModel(_model);
    _wheel->setItemDelegate(new WheelDelegate(this, accent));
    _wheel->setUniformItemSizes(true);
    _wheel->setFixedHeight(kHeight);
    _wheel->setMinimumWidth(260);
    _wheel->setFrameShape(QFrame::NoFrame);
    _wheel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _wheel->setSelectionMode(QAbstractItemView::NoSelection);
    _wheel->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _wheel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _wheel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_wheel);
    auto *band = new WheelBand(_wheel->viewport(), accent);
    band->setGeometry(0, 0, 2000, kHeight);

    // The row in the middle is the picked one; once the wheel rests it snaps onto a row.
    auto *settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(150);
    connect(settle, &QTimer::timeout, this, &WheelPickerDialog::_snap);
    connect(_wheel->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, settle](int value) {
        // Until the wheel is laid out at its height its scroll range may be cut short, and the
        // value with it: only the user's turning of a shown wheel picks.
        if (!_wheel->isVisible())
            return;
        // Rounds to the nearest row: a value of 95 gives 115 / 40 = 2, and 100 gives 3. The qMax
        // keeps the upper bound from falling below 0 when the list is empty.
        const int picked = qBound(0, (value + kRowHeight / 2) / kRowHeight, qMax(0, _count() - 1));
        if (picked != _picked) {
            _picked = picked;
            _wheel->viewport()->update();
        }
        // A value between two rows restarts the wait, so the list is not pulled while it still
        // turns. The snap itself lands on a multiple of the row height and starts no new wait.
        if (value % kRowHeight != 0)
            settle->start();
    });
    // Clicks on blank rows are clamped: row 0 gives -2 and so picks index 0.
    connect(_wheel, &QListView::clicked, this, [this](const QModelIndex &index) { setPickedIndex(index.row() - kPadding); });

    const auto [cancel, ok] = addPickerButtons(this, layout);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        _snap();
        // An empty list can be confirmed too, but leaves `_chosen` empty, as cancelling does.
        if (_count() > 0)
            _chosen = _picked;
        accept();
    });
    setTabChain({_wheel, cancel, ok});
    setInitialFocus(ok);
    // The range ends where the last text is in the middle: 10 labels make 14 rows, 560 high, and
    // less the 200 in view that leaves 360 = 9 * 40.
    _wheel->verticalScrollBar()->setRange(0, qMax(0, _count() - 1) * kRowHeight);
    setPickedIndex(startIndex);
}

int WheelPickerDialog::_count() const { return qMax(0, _model->rowCount() - 2 * kPadding); }

void WheelPickerDialog::setPickedIndex(int index) {
    _picked = qBound(0, index, qMax(0, _count() - 1));
    // The view sets its scroll range when it lays out; until then the value is kept here.
    _wheel->doItemsLayout();
    // Index 3 scrolls to 120, which puts row 3 at the top and row 5, the one with its text, in the
    // middle.
    _wheel->verticalScrollBar()->setValue(_picked * kRowHeight);
    _wheel->viewport()->update();
}

void WheelPickerDialog::showEvent(QShowEvent *event) {
    OverlayDialog::showEvent(event);
    // Now laid out: the picked row moves into the middle band.
    setPickedIndex(_picked);
}

void WheelPickerDialog::_snap() {
    if (_wheel->verticalScrollBar()->value() != _picked * kRowHeight)
        _wheel->verticalScrollBar()->setValue(_picked * kRowHeight);
}

QCoro::Task<std::optional<int>> WheelPickerDialog::pick(QWidget *context, QString title, QStringList labels,
                                                        int startIndex, QColor accent) {
    // The texts are taken by value, so the coroutine has its own copies while it waits.
    co_return co_await showAndTake(new WheelPickerDialog(context, title, labels, startIndex, accent),
                                   [](WheelPickerDialog &dialog) { return dialog.chosenIndex(); });
}
