/*
 * Asks, in a popup sheet, for a letter to jump to or a creator number to filter by, and hands the
 * answer back as one value. `choose` builds the panel, opens it and waits; the buttons and the
 * text field write the answer to `_chosen` and only then accept the dialog, because the waiting
 * coroutine reads it once the dialog has finished. A sheet closed in another way leaves `_chosen`
 * at its empty first alternative, which differs from a creator filter without a number.
 */
#include "views/parties/entity_filter_panel.h"

#include "books/record_search.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "styling/component_styles.h"
#include "widgets/dialogs/bottom_sheet_placement.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Keeps the alpha, as #AARRGGBB; the plain name() would drop it and the translucent tint would
// come out solid.
QString css(const QColor &c) { return c.name(QColor::HexArgb); }
} // namespace

// The window, not `context`, becomes the parent, so that showEvent can place the sheet against it
// through parentWidget().
EntityFilterPanel::EntityFilterPanel(QWidget *context, const QStringList &letters,
                                     const std::optional<QString> &currentLetter, std::optional<qint64> creatorId,
                                     MaterialSwatch colour)
    : QDialog(context ? context->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("entityFilterPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#entityFilterPanel { background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("筛选"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    if (!letters.isEmpty()) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("letterButtons"));
        auto *flow = new FlowLayout(6, 6, true, box);
        const QColor accent = colour.shade(700);
        QColor tint = accent;
        tint.setAlphaF(0.12);
        for (const QString &letter : letters) {
            auto *button = new QPushButton(letter, box);
            button->setObjectName(QStringLiteral("letterButton"));
            button->setFixedSize(36, 32);
            button->setCursor(Qt::PointingHandCursor);
            // Without a current letter the comparison is false for every button, so none is
            // marked.
            const bool current = currentLetter == letter;
            button->setProperty("current", current);
            button->setStyleSheet(
                current ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; font-weight: 700; }")
                              .arg(css(tint), css(accent))
                        : QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; }")
                              .arg(css(MaterialColors::grey.shade(200)), css(MaterialColors::grey.shade(800))));
            // `letter` is copied into the handler, since the loop's reference is gone by the time
            // of a click.
            connect(button, &QPushButton::clicked, this, [this, letter] {
                _chosen = JumpLetter{letter};
                accept();
            });
            flow->addWidget(button);
        }
        layout->addWidget(box);
    }

    auto *caption = new QLabel(QStringLiteral("创建者ID"), this);
    ComponentStyles::setRole(caption, "fieldCaption");
    layout->addWidget(caption);
    _creator = new QLineEdit(this);
    _creator->setObjectName(QStringLiteral("creatorIdField"));
    // Only a hint to on-screen keyboards: other text can still be typed or pasted, so _apply
    // checks it.
    _creator->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ComponentStyles::setRole(_creator, "outlinedField");
    if (creatorId)
        _creator->setText(QString::number(*creatorId));
    layout->addWidget(_creator);

    const DialogButtonRow buttons =
        makeDialogButtonRow(this, {QStringLiteral("清空"), "clearFilterButton", "outlinedAccentButton"},
                            {QStringLiteral("应用"), "applyFilterButton", "accentButton"});
    QPushButton *clear = buttons.left;
    QPushButton *apply = buttons.right;
    layout->addWidget(buttons.row);

    connect(clear, &QPushButton::clicked, this, [this] {
        _chosen = CreatorFilter{};
        accept();
    });
    connect(apply, &QPushButton::clicked, this, &EntityFilterPanel::_apply);
    connect(_creator, &QLineEdit::returnPressed, this, &EntityFilterPanel::_apply);
}

// Outer spaces are dropped first, so " 42 " is read as "42", and spaces alone clear the filter as
// an empty field does. Text that readRecordId refuses leaves `_chosen` as it was.
void EntityFilterPanel::_apply() {
    const QString text = _creator->text().trimmed();
    if (text.isEmpty()) {
        _chosen = CreatorFilter{};
        accept();
        return;
    }
    const std::optional<qint64> id = readRecordId(text);
    if (!id) {
        showPlainSnackBar(this, QStringLiteral("创建者ID必须是整数"));
        return;
    }
    _chosen = CreatorFilter{id};
    accept();
}

void EntityFilterPanel::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    placeAcrossBottom(this, parentWidget());
}

QCoro::Task<EntityFilterPanel::Result> EntityFilterPanel::choose(QWidget *context, QStringList letters,
                                                                  std::optional<QString> currentLetter,
                                                                  std::optional<qint64> creatorId,
                                                                  MaterialSwatch colour) {
    // The window owns the panel and may delete it during the wait; the QPointer is then null and
    // the answer is the empty result.
    QPointer<EntityFilterPanel> panel = new EntityFilterPanel(context, letters, currentLetter, creatorId, colour);
    panel->open();
    co_await DialogWaiter::finished(panel);
    if (!panel)
        co_return Result{};
    // Copied, because chosen() refers into the panel that is about to be deleted.
    Result chosen = panel->chosen();
    panel->deleteLater();
    co_return chosen;
}
