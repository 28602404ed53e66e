/*
 * Scans the labels once and collects matching positions, which keeps duplicate labels apart.
 */
#include "utils/dropdown_filter.h"

QList<int> filterDropdownLabels(const QStringList &labels, const QString &searchText) {
    // Blanks alone trim to an empty query.
    const QString query = searchText.toLower().trimmed();
    QList<int> kept;
    kept.reserve(labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        if (query.isEmpty() || labels.at(i).toLower().contains(query))
            kept.append(i);
    }
    return kept;
}
