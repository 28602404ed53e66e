#pragma once

// "设置交易类型顺序": one drop-down per transaction type (第1位 … 第3位). Choosing a position
// held by another type swaps the two, so the choices stay a permutation; nothing reaches the
// screen until "确定".

#include "books/product_records.h"
#include "widgets/dialogs/form_dialog.h"

#include <QHash>

class QComboBox;

class TypeOrderDialog : public FormDialog {
    Q_OBJECT
public:
    TypeOrderDialog(QWidget *context, ProductRecords::TypeOrder order);

    // The positions as chosen so far.
    ProductRecords::TypeOrder working() const { return _working; }
    QComboBox *positionBox(const QString &type) const { return _boxes.value(type); }

private:
    void _choose(const QString &type, int position);

    ProductRecords::TypeOrder _working;
    QHash<QString, QComboBox *> _boxes;
};
