/*
 * Adds a check on demand to the counted field: the validator's answer replaces the supporting
 * text, and the helper text kept at construction comes back once the text passes.
 */
#include "widgets/fields/text_form_field_with_counter.h"

TextFormFieldWithCounter::TextFormFieldWithCounter(int maxLength, const InputDecoration &decoration,
                                                   Validator validator, OnChanged onChanged,
                                                   std::optional<int> maxLines,
                                                   std::optional<TextInputFormatters> formatters, QWidget *parent)
    : TextFieldWithCounter(maxLength, decoration, std::move(onChanged), maxLines, false, std::move(formatters), parent),
      _validator(std::move(validator)), _helperText(decoration.helperText) {
    setObjectName(QStringLiteral("textFormFieldWithCounter"));
}

bool TextFormFieldWithCounter::validate() {
    // No validator, no answer and an empty answer all become an empty string, so each counts as
    // valid.
    _errorText = _validator ? _validator(text()).value_or(QString()) : QString();
    if (_errorText.isEmpty())
        setSupportingText(_helperText, false);
    else
        setSupportingText(_errorText, true);
    return _errorText.isEmpty();
}
