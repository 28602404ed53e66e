#pragma once

#include "widgets/fields/record_form_save.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <QCoroTask>

#include <functional>

class QToolButton;

// A dialog laid over the middle of its window: white, with rounded corners, no window frame;
// the window behind is dimmed while it is open.
// It is not a modal window but behaves as one: a press anywhere else in the application is
// swallowed, and closes the dialog (rejected) when it may be dismissed by a tap outside.
// Escape closes it only then as well, unless told otherwise (`setClosesOnEscape`). Open it with `showOverWindow()` and await `finished`;
// a closed dialog counts as no longer shown for PageGuard at once.
//
// Keyboard: the dialog takes the focus when it opens (`setInitialFocus`, else the first
// control of its Tab chain) and keeps it: Tab cycles within it, and a key meant for the window
// behind (or for a dialog beneath) goes to the dialog's focused control instead, so Enter or
// Escape can never start anything on the page. Closing gives the focus back to the widget that
// had it. While open it stays centred over its window through resizes and moves.
//
// A dialog whose confirming writes runs that write itself (`setSave`) and stays open until it
// went through, so that a failed write leaves everything entered as it was (RecordFormSave).
class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    OverlayDialog(QWidget *context, bool dismissOnOutsidePress);
    ~OverlayDialog() override;

    bool dismissOnOutsidePress() const { return _dismissible; }
    // Whether Escape closes the dialog (rejected); by default only when a press outside does.
    void setClosesOnEscape(bool closes) { _escapeCloses = closes; }
    bool closesOnEscape() const { return _escapeCloses; }

    // Sizes the dialog to its contents within `maximumSizeFor` its window, centres it over the
    // window and shows it.
    void showOverWindow();

    // The control that takes the focus when the dialog opens.
    void setInitialFocus(QWidget *widget) { _initialFocus = widget; }

    void done(int result) override;

    // For a page pushed above the dialog's screen: hides the dialog, its scrim and its hold on
    // presses and keys while `page` (the screen beneath the dialog) is not the top page of its
    // navigator, and shows it again, unchanged, each time `page` is on top once more. Should
    // `page` leave the stack meanwhile, the dialog is closed (rejected). Call it just before
    // pushing the page above; it follows the navigator until the dialog closes.
    void hideWhileCovered(QWidget *page);
    // True while hidden by `hideWhileCovered` (the dialog is still open).
    bool isCovered() const { return _covered; }

    // Confirming (`acceptThroughSave`) runs `save`, and the dialog closes accepted only once it
    // answers true (gone through, or an outcome that cannot be known); meanwhile the confirming
    // button `buttons.left` reads `savingText`, both buttons are off and nothing else closes the
    // dialog. `save` reads what was entered from the dialog before its first wait.
    void setSave(DialogButtonRow buttons, std::function<QCoro::Task<bool>()> save,
                 const QString &savingText = QStringLiteral("保存中..."));
    // Confirms the dialog: through its save when it has one, else accepted at once.
    void acceptThroughSave();
    bool isSaving() const { return _formSave.isSaving(); }

protected:
    // Size limits over a window of `windowSize`; by default 90 % of its width up to 480, and
    // its height less a margin.
    virtual QSize maximumSizeFor(const QSize &windowSize) const;
    // The height the contents need at `width`; by default what the layout asks for.
    virtual int contentHeightFor(int width) const;
    // Where the dialog of `size` sits over the window's area `window` (global coordinates);
    // by default in its middle.
    virtual QPoint topLeftOver(const QRect &window, const QSize &size) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QWidget *hostWindow() const { return _window; }
    // Sizes and places the dialog again over its window, for contents that grew after it opened.
    void placeAgain() { _place(); }

    // Adds the title row of a message dialog to `layout`: `icon` (26 wide) and `title`.
    void addTitleRow(QLayout *layout, const QIcon &icon, const QString &title);
    // The "关闭" icon button of a dialog header ("closeButton"), in `parent`; it rejects the dialog.
    QToolButton *makeCloseButton(QWidget *parent);

private:
    bool _holds(QObject *target) const;
    bool _isBehind(QObject *target) const;
    bool _isOnTop() const;
    void _place();
    void _takeFocus();
    void _giveFocusBack();
    void _removeScrim();
    void _installFilter();
    void _removeFilter();
    void _cover();
    void _uncover();
    void _followForms();
    void _closeGapBelowForm();

    QWidget *_window;
    bool _dismissible;
    bool _escapeCloses;
    bool _filtering = false;
    QPointer<QWidget> _scrim;
    QPointer<QWidget> _initialFocus;
    QPointer<QWidget> _focusBefore;
    bool _covered = false;
    QMetaObject::Connection _coverWatch;
    RecordFormSave _formSave;
};
