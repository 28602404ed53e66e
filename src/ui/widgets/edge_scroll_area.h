#pragma once

#include <QPointer>
#include <QScrollArea>

// A scroll area that keeps its edges readable:
// - its visible part ends between controls, never through one: when the content is taller than
//   the area, the view stops above the first control (a label, button, field) that its bottom
//   edge would cut, and the band below stays empty. The edge is found again after every scroll
//   (the user's, or one that brings a field into sight), so a caption never shows at the foot
//   without its field. A half "单价计算辅助" at a dialog's edge reads as a broken form, not as
//   more to come;
// - a band at its top can be kept clear for something laid over the area (a chip in a corner):
//   the content scrolls beneath the band's lower edge, never under what sits on it.
// Every scrolling form of a dialog, and every page that has something laid over it, uses this
// area rather than a plain QScrollArea.
class EdgeScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit EdgeScrollArea(QWidget *parent = nullptr);

    // Keeps the top of the area free of the content down to the lower edge of `overlay` (a
    // widget laid over the area's corner), and follows it as it moves, resizes, shows and hides.
    void keepTopClearOf(QWidget *overlay);
    int topBand() const { return _topBand; }
    // Whether the view ends between controls (the default); a page that the user scrolls through
    // as a whole (the workspace screen's tiles) uses all of its height instead, except that it
    // still stops above a caption whose field lies beyond its edge.
    void setEndsBetweenControls(bool ends);

    // The height, from `from` px down the content (where the view starts), at which a view of
    // `room` px should end so that no visible control is cut: `room` itself when nothing is cut
    // (or the rest of the content fits), else the top of the highest control that the edge would
    // cut. Never less than half of `room`: a control taller than that is cut where it must be.
    // Without `betweenControls`, only a caption whose field lies beyond the edge moves it.
    static int wholeControlsHeight(const QWidget *content, int room, int from = 0, bool betweenControls = true);

    // The empty band the view leaves at its foot so as to end between controls (0 when none).
    int bottomBand() const { return _bottomBand; }
    // Marks the view's lower edge with a shade while more of the content lies below it, so that a
    // form that scrolls shows it does (its edge falls between two fields and reads as an end).
    void setMarksMoreBelow(bool marks);

signals:
    // The view's bands were found again (after a resize, a scroll, a change of the content).
    void bandsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _scheduleFit();
    void _fit();
    int _overlayBand() const;
    void _placeMoreBelowMark();

    QPointer<QWidget> _overlay;
    int _topBand = 0;
    int _bottomBand = 0;
    bool _endsBetweenControls = true;
    bool _fitQueued = false;
    QPointer<QWidget> _moreBelowMark;
};
