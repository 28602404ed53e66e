#pragma once

#include "widgets/pickers/searchable_dropdown_dialog.h"

#include <QListView>
#include <QStringList>

// The labels a search dialog lists now, top to bottom; none while it shows "无匹配结果".
inline QStringList shownLabels(SearchableDropdownDialog *dialog) {
    auto *list = dialog->findChild<QListView *>(QStringLiteral("resultList"));
    QStringList labels;
    if (list->isHidden())
        return labels;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        labels << list->model()->index(r, 0).data().toString();
    return labels;
}
