/*
 * Lays out a sheet of action buttons and remembers which one was pressed. The constructor builds
 * everything once from its arguments: a title row with a refresh button, one flat button per entry
 * and, when asked, a clear-all button. All of these buttons lead to `_choose`, which stores a name
 * and accepts the dialog, so the owner waits for the close and then acts on `chosen()`. The sheet
 * itself neither filters nor reloads anything.
 */
#include "views/reports/report_filter_sheet.h"

#include "styling/material_icons.h"
#include "widgets/dialogs/bottom_sheet_placement.h"
#include "widgets/lists/list_page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// `entries` is only read during construction. The name is the sole thing that tells the choices
// apart afterwards, so entry names have to differ from each other and from `kRefresh` and
// `kClearAll`.
ReportFilterSheet::ReportFilterSheet(QWidget *context, const QColor &accent, const QList<Entry> &entries,
                                     bool showClearAll)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("reportFilterSheet"));
    setWindowTitle(QStringLiteral("筛选与刷新"));
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(4);

    auto *titleRow = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("筛选与刷新"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    auto *refresh = new QPushButton(MaterialIcons::icon("refresh", accent, 18), QStringLiteral("刷新数据"), this);
    refresh->setObjectName(QString::fromLatin1(kRefresh));
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // trigger it. The entry buttons and the clear button turn this off as well.
    refresh->setAutoDefault(false);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }").arg(accent.name()));
    connect(refresh, &QPushButton::clicked, this, [this] { _choose(QString::fromLatin1(kRefresh)); });
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(refresh);
    layout->addLayout(titleRow);

    layout->addWidget(makeThinDivider(this));

    for (const Entry &entry : entries) {
        auto *button = new QPushButton(this);
        button->setObjectName(entry.name);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        // An entry with a second line gets 58 pixels instead of 48, so that both labels fit
        // between the margins.
        button->setMinimumHeight(entry.subtitle.isEmpty() ? 48 : 58);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"
                                             "QPushButton:hover { background: #F5F5F5; }"));
        // The button has no text or icon of its own: a layout inside it holds child labels, which
        // allows two differently styled lines and a trailing chevron.
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(14);
        auto *icon = new QLabel(button);
        icon->setPixmap(entry.icon.pixmap(24, 24));
        // Mouse events pass through the child labels to the button beneath, so a press on the icon
        // or a text counts as a press on the entry.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *text = new QLabel(entry.text, button);
        text->setObjectName(QStringLiteral("entryText"));
        text->setStyleSheet(QStringLiteral("font-size: 15px; color: #212121;"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
        if (!entry.subtitle.isEmpty()) {
            auto *subtitle = new QLabel(entry.subtitle, button);
            subtitle->setObjectName(QStringLiteral("entrySubtitle"));
            subtitle->setStyleSheet(QStringLiteral("font-size: 13px; color: #757575;"));
            subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(subtitle);
        }
        row->addWidget(icon);
        row->addLayout(texts, 1);
        if (entry.chevron) {
            auto *chevron = new QLabel(button);
            chevron->setPixmap(MaterialIcons::icon("chevron_right", QColor(0x9E, 0x9E, 0x9E), 20).pixmap(20, 20));
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(chevron);
        }
        // The name is captured by value, because `entry` refers into the constructor's argument,
        // which may no longer exist when the click comes.
        connect(button, &QPushButton::clicked, this, [this, name = entry.name] { _choose(name); });
        layout->addWidget(button);
    }

    if (showClearAll) {
        auto *clear = new QPushButton(MaterialIcons::icon("clear", QColor(0x61, 0x61, 0x61), 18), QStringLiteral("清除所有筛选条件"), this);
        clear->setObjectName(QString::fromLatin1(kClearAll));
        clear->setAutoDefault(false);
        clear->setCursor(Qt::PointingHandCursor);
        clear->setFixedHeight(44);
        clear->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #BDBDBD; border-radius: 8px;"
                                            " font-size: 15px; color: #424242; }"));
        connect(clear, &QPushButton::clicked, this, [this] { _choose(QString::fromLatin1(kClearAll)); });
        layout->addSpacing(12);
        layout->addWidget(clear);
    }
}

void ReportFilterSheet::_choose(const QString &name) {
    // Stored before `accept()`, since accepting emits the dialog's closing signals and a listener
    // may read `chosen()` at once.
    _chosen = name;
    accept();
}

// Allows the full window width and the height less 24 pixels, but at least 240: a window 800 high
// gives 776, while one 250 high gives 240 because 226 is under the floor.
QSize ReportFilterSheet::maximumSizeFor(const QSize &windowSize) const {
    return QSize(windowSize.width(), qMax(240, windowSize.height() - 24));
}

QPoint ReportFilterSheet::topLeftOver(const QRect &window, const QSize &size) const {
    return bottomSheetTopLeft(window, size);
}
