/*
 * Shows an id and a name in two rows, and words a failed lookup for the name row. Texts that stand
 * in for a name begin with "(", and the rows draw such texts in a lighter grey. A caller can
 * therefore pass the result of failedLookupText to open as if it were the name, and it still looks
 * different from a real one.
 */
#include "views/details/name_lookup_dialog.h"

#include "models/api_error.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/failure.h"
#include "views/details/detail_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DetailParts;

NameLookupDialog::NameLookupDialog(const QString &label, qint64 id, const std::optional<QString> &name,
                                   const MaterialSwatch &colour, QWidget *context)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("nameLookupDialog"));
    const QString title = label + QStringLiteral("信息");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(this, MaterialIcons::icon("info", colour.primary(), 24), 24));
    titleRow->addWidget(textLabel(this, title, ComponentStyles::brand().text, 18, 700, "dialogTitle"), 1);
    layout->addLayout(titleRow);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(0);
    rows->setVerticalSpacing(8);
    // The value column takes all the spare width, so long names wrap there while the label column
    // keeps its fixed 50.
    rows->setColumnStretch(1, 1);
    _buildLookupRow(rows, QStringLiteral("ID"), QString::number(id));
    // Only an absent name is replaced. An empty string counts as a name and leaves the value
    // blank.
    _buildLookupRow(rows, QStringLiteral("名称"), name.value_or(QStringLiteral("(未找到或已删除)")));
    layout->addLayout(rows);

    layout->addWidget(closeTextButton(this, this), 0, Qt::AlignRight);
}

NameLookupDialog *NameLookupDialog::open(const QString &label, qint64 id, const std::optional<QString> &name,
                                         const MaterialSwatch &colour, QWidget *context) {
    auto *dialog = new NameLookupDialog(label, id, name, colour, context);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

QString NameLookupDialog::failedLookupText(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure)) {
        // A missing status reads as 0, which matches neither code below, so the error code alone
        // then decides. An ApiError with status 500 and another error code falls through to the
        // failure text, as do exceptions of other types.
        const int status = api->statusCode.value_or(0);
        if (api->errorCode == QLatin1String(ErrorCodes::notFound) || status == 403 || status == 404)
            return QStringLiteral("(未找到或已删除)");
    }
    return QStringLiteral("(查询失败：") + failureMessage(failure) + QStringLiteral(")");
}

// A window 300 wide gives a limit of 270; from 400 upwards the limit stays at 360.
QSize NameLookupDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

void NameLookupDialog::_buildLookupRow(QGridLayout *rows, const QString &label, const QString &value) {
    // This must be computed before the widgets are added, because adding them changes the count:
    // the first call sees 0 items and uses row 0, the second sees 2 and uses row 1.
    const int row = rows->count() / 2; // two items a row
    auto *labelText = textLabel(this, label, MaterialColors::grey.shade(600), 14, -1, "lookupRowLabel");
    labelText->setFixedWidth(50);
    rows->addWidget(labelText, row, 0, Qt::AlignTop);
    const QColor colour = value.startsWith(QLatin1Char('(')) ? MaterialColors::grey.shade(500) : nearBlack();
    auto *valueText = textLabel(this, value, colour, 14, 500, "lookupRowValue");
    valueText->setWordWrap(true);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(valueText, row, 1);
}
