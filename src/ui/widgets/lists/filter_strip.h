#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FlowLayout;

// One removable chip of a filter strip: its text (plain), its colour and what its close mark does.
struct FilterChip {
    QString text;
    QColor background;
    std::function<void()> onClose;
};

// One chip widget ("filterChip"): the text ("chipText", plain) on a rounded band of
// `background`, and its close mark ("chipCloseButton"), which the caller connects.
QFrame *makeFilterChip(const QString &text, const QColor &background, QWidget *parent);

// The band of a report's filters: the chips of the filters set, wrapping onto further lines,
// and at the right a refresh-icon button "清除所有筛选". It takes no space while no chip is set.
class FilterStrip : public QFrame {
    Q_OBJECT
public:
    FilterStrip(const QColor &band, const QColor &iconColour, QWidget *parent = nullptr);

    void setChips(QList<FilterChip> chips);
    QStringList chipTexts() const { return _texts; }
    // Presses the close mark of chip `index`, as the user would.
    void closeChip(int index);

signals:
    void clearAllRequested();

private:
    QWidget *_chipArea;
    FlowLayout *_flow;
    QList<FilterChip> _chips;
    QStringList _texts;
};
