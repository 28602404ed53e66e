#pragma once

#include "widgets/fields/text_field_with_counter.h"

// A TextFieldWithCounter that takes part in a form: a validator checks it when the form asks
// (`validate`), and the caller may give its own formatters, which then replace the field's
// visual-length limit (the counter still counts against `maxLength`).
class TextFormFieldWithCounter : public TextFieldWithCounter {
    Q_OBJECT
public:
    // Answers the error text to show, or nothing when the text is valid.
    using Validator = std::function<std::optional<QString>(const QString &)>;

    explicit TextFormFieldWithCounter(int maxLength, const InputDecoration &decoration = {}, Validator validator = {},
                                      OnChanged onChanged = {}, std::optional<int> maxLines = std::nullopt,
                                      std::optional<TextInputFormatters> formatters = std::nullopt,
                                      QWidget *parent = nullptr);

    // Runs the validator, shows its error text (or clears it) and tells whether the text is valid.
    bool validate();
    QString errorText() const { return _errorText; }

private:
    Validator _validator;
    QString _errorText;
    QString _helperText;
};
