#pragma once

#include "widgets/fields/validated_line_field.h"

// One server-address input with its error line below. It validates only when asked
// (`validate`), never while the user types.
class ServerUrlField : public ValidatedLineField {
    Q_OBJECT
public:
    explicit ServerUrlField(const QString &hint, QWidget *parent = nullptr);
};
