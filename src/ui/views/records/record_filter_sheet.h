#pragma once

#include "utils/dates/day_range.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;

// One choice criterion of a list screen's advanced filter sheet (product, customer, creator
// ...), with the items the loaded lists give it.
struct FilterCriterion {
    struct Option {
        QString text;  // what the drop-down shows ("创建者ID: 5")
        QString key;   // what is chosen and named on the chip ("5"; a product or customer name)
        QString value; // what a record's facet must equal ("5"; the product name; the customer's id)
        QColor dot = {}; // a small dot before the text ("收款" green), when valid
    };
    QString label;      // "按产品筛选:"
    QString hint;       // "选择产品"
    QString allText;    // "全部产品"
    QString chipPrefix; // "产品: "
    // Whether the chosen key stands for the value of its first option (a customer name for its
    // id), none standing for a value no record has; otherwise the key is compared as it is.
    bool resolveThroughOptions = false;
    QList<Option> options;
};

// The advanced filter sheet of a list screen, over the bottom of its window: the title
// "高级搜索" with "重置" at its right, one drop-down per criterion (the "all" item first), the
// date box ("选择日期范围" in grey while no range is set) and the full-width "应用筛选".
//
// Each choice is handed to the screen at once (`onChoice`); a tap on the date box asks the
// screen to pick a range (`onDateBox`), which it shows again through `setRange`. Closing with
// "应用筛选" or "重置" says so in `ending`; any other close (Escape, a press outside) leaves
// the choices as they are.
class RecordFilterSheet : public OverlayDialog {
    Q_OBJECT
public:
    enum class Ending { other, apply, reset };

    RecordFilterSheet(QWidget *context, const QList<FilterCriterion> &criteria,
                      const QList<std::optional<QString>> &chosen, std::optional<DayRange> range, const QColor &accent);

    std::function<void(int criterion, std::optional<QString> key)> onChoice;
    std::function<void()> onDateBox;

    void setRange(const std::optional<DayRange> &range);
    Ending ending() const { return _ending; }
    QComboBox *comboBox(int criterion) const { return _combos.value(criterion); }
    QPushButton *dateBox() const { return _dateBox; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    QPoint topLeftOver(const QRect &window, const QSize &size) const override;

private:
    QList<QComboBox *> _combos;
    QPushButton *_dateBox = nullptr;
    Ending _ending = Ending::other;
};

// "2024-03-01 至 2024-03-31"; empty for a range without both ends.
QString rangeText(const std::optional<DayRange> &range);
