#pragma once

#include "widgets/pickers/searchable_dropdown_item.h"

#include <QDialog>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class SearchableDropdownModel;

// The search dialog of SearchableDropdownFormField: a title, a search input and the matching
// items; a tap on a row closes it and hands back that row's item. Escape or a tap on the window
// outside it closes it without a choice.
//
// Keyboard: the arrows move a marked row through the list (the first press lands on the chosen
// entry, or the first one), from the dialog, the search input or the list; Enter picks the
// marked row, and so does Space in the list. Tab goes to the list first (which then marks a
// row), then to the search input. A search that narrows the list marks its first match.
//
// It is not modal: a click anywhere else in the application is taken as "tap outside" and
// swallowed, which blocks the window behind as a modal dialog would.
class SearchableDropdownDialog : public QDialog {
    Q_OBJECT
public:
    SearchableDropdownDialog(SearchableDropdownItems items, const QVariant &selectedValue, const QString &title,
                             QWidget *window);
    ~SearchableDropdownDialog() override;

    // The item the user tapped; nothing when the dialog was dismissed.
    std::optional<SearchableDropdownItem> chosenItem() const { return _chosen; }

    // Shows the dialog over its window; ends with `finished`.
    void showOverWindow();

    // The largest size the dialog may take over a window of `windowSize`.
    static QSize maximumSizeFor(const QSize &windowSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _onSearchChanged(const QString &text);
    void _onRowClicked(const QModelIndex &index);
    void _fitToContents();
    // The row the keyboard starts from: the chosen entry's, else the first.
    int _startRow() const;
    void _setCurrentRow(int row);
    // Moves the marked row for an arrow or page key; false for any other key.
    bool _moveCurrent(QKeyEvent *event);
    // Picks the marked row; false when no row is marked.
    bool _pickCurrent();

    QWidget *_window;
    SearchableDropdownModel *_model;
    QLabel *_title;
    QLineEdit *_search;
    QListView *_list;
    QLabel *_noMatch;
    std::optional<SearchableDropdownItem> _chosen;
};
