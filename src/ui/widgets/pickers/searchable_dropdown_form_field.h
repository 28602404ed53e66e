#pragma once

#include "widgets/fields/input_decoration.h"
#include "widgets/pickers/searchable_dropdown_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QIcon;
class QLabel;
class QFrame;
class SearchableDropdownDialog;

// A form field for choosing one entry of a long list. It looks like a drop-down field; a click
// (or Space, Enter, Down) opens a search dialog in which the user narrows the list by typing and
// picks an entry. Values are QVariants holding a text or an integer id.
//
// Picking an entry sets the value and calls `onChanged`, even when it is the value already
// chosen; dismissing the dialog changes nothing. The field never validates by itself, only when
// `validate` is called.
class SearchableDropdownFormField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QVariant &)>;
    // Answers the error text to show, or nothing when the value is valid.
    using Validator = std::function<std::optional<QString>(const QVariant &)>;

    SearchableDropdownFormField(const InputDecoration &decoration, const QString &dialogTitle,
                                SearchableDropdownItems items, OnChanged onChanged = {},
                                const QVariant &initialValue = {}, Validator validator = {},
                                QWidget *parent = nullptr);

    QVariant value() const { return _value; }
    // The label shown for the current value; empty when no item has it.
    QString displayedLabel() const;

    // What the owner does when it rebuilds the field: new items, callback and initial value.
    // The value follows a different initial value; an equal one keeps what the user chose.
    void setItems(SearchableDropdownItems items);
    void setOnChanged(OnChanged onChanged) { _onChanged = std::move(onChanged); }
    void setInitialValue(const QVariant &initialValue);

    bool validate();
    QString errorText() const { return _errorText; }

    // An icon at the start of the box, before the chosen entry (20 units).
    void setLeadingIcon(const QIcon &icon);

    // Shows the search dialog and applies its result.
    QCoro::Task<> openSearchDialog();

signals:
    // Emitted for every pick, also of the value already chosen.
    void valueChanged(const QVariant &value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _fitLabel();
    void _refresh();

    InputDecoration _decoration;
    QString _dialogTitle;
    SearchableDropdownItems _items;
    OnChanged _onChanged;
    QVariant _initialValue;
    Validator _validator;
    QVariant _value;
    QString _errorText;
    QPointer<SearchableDropdownDialog> _dialog;

    QLabel *_caption;
    QFrame *_box;
    QLabel *_label;
    QLabel *_leadingIcon = nullptr;
    QLabel *_supporting;
};
