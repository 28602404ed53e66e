/*
 * Draws a search box whose look follows two things: record-ID mode and keyboard focus. _updateLook
 * derives it from both, so it runs after a mode change and on the edit's focus events. Typing and
 * clearing pass through the edit's own signal, which shows or hides the clear button and then
 * emits textChanged. A press of the ID button is only reported; the mode changes when the owner
 * calls setIdMode.
 */
#include "widgets/fields/record_search_field.h"

#include "styling/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

const QColor kGrey(0x75, 0x75, 0x75);

// The search icon turned around, the look of record-ID mode.
QIcon mirrored(const QIcon &icon, int size) {
    const QImage image = icon.pixmap(size, size).toImage().mirrored(true, false);
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

RecordSearchField::RecordSearchField(const QString &hint, const QColor &accent, QWidget *parent)
    : RecordSearchField(Texts{hint}, accent, parent) {}

RecordSearchField::RecordSearchField(Texts texts, const QColor &accent, QWidget *parent)
    : QFrame(parent), _texts(std::move(texts)), _accent(accent), _edit(new QLineEdit(this)), _idButton(new QToolButton(this)),
      _clearButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("searchField"));
    setFixedHeight(44);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);

    _idButton->setObjectName(QStringLiteral("recordIdButton"));
    _idButton->setIconSize(QSize(22, 22));
    _idButton->setCursor(Qt::PointingHandCursor);
    _clearButton->setObjectName(QStringLiteral("clearSearchButton"));
    _clearButton->setIcon(MaterialIcons::icon("clear", kGrey, 20));
    _clearButton->setIconSize(QSize(20, 20));
    _clearButton->setToolTip(QStringLiteral("清除"));
    _clearButton->setCursor(Qt::PointingHandCursor);
    _clearButton->hide();
    _edit->setObjectName(QStringLiteral("searchEdit"));
    _edit->setClearButtonEnabled(false);
    // The border belongs to this frame but the focus to the edit inside it, so the edit's focus
    // events must be watched.
    _edit->installEventFilter(this);

    layout->addWidget(_idButton);
    layout->addWidget(_edit, 1);
    layout->addWidget(_clearButton);

    connect(_idButton, &QToolButton::clicked, this, &RecordSearchField::idModeButtonClicked);
    connect(_clearButton, &QToolButton::clicked, this, [this] {
        clear();
        _edit->clearFocus();
    });
    connect(_edit, &QLineEdit::returnPressed, _edit, [this] { _edit->clearFocus(); });
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A text of spaces only keeps the button hidden, though textChanged still reports it
        // untrimmed.
        _clearButton->setVisible(!text.trimmed().isEmpty());
        emit textChanged(text);
    });
    _updateLook();
}

QString RecordSearchField::text() const { return _edit->text(); }

void RecordSearchField::setIdMode(bool on) {
    _idMode = on;
    // Blocking the edit's signals also skips the handler that hides the clear button, so that is
    // done by hand below. No textChanged is emitted either: the owner must act on the emptied text
    // itself.
    const QSignalBlocker quiet(_edit);
    _edit->clear();
    _clearButton->hide();
    _updateLook();
}

void RecordSearchField::clear() { _edit->clear(); }

bool RecordSearchField::eventFilter(QObject *watched, QEvent *event) {
    // When the focus moves, Qt updates it before sending these events, so hasFocus already gives
    // the new state.
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _updateLook();
    return QFrame::eventFilter(watched, event);
}

void RecordSearchField::_updateLook() {
    _edit->setPlaceholderText(_idMode ? _texts.idHint : _texts.hint);
    _edit->setInputMethodHints(_idMode ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
    _idButton->setIcon(_idMode ? mirrored(MaterialIcons::icon("search", _accent, 22), 22) : MaterialIcons::icon("search", kGrey, 22));
    _idButton->setToolTip(_idMode ? _texts.exitIdToolTip : _texts.idToolTip);
    const bool focused = _edit->hasFocus();
    // With focus the border is 2px in the accent colour, otherwise 1px in #BDBDBD. `#searchField`
    // matches the object name set in the constructor. The buttons have a transparent 2px border at
    // rest, so focus colours it without shifting the icon.
    setStyleSheet(QStringLiteral("#searchField { background: #FAFAFA; border: %1px solid %2; border-radius: 10px; }"
                                 "#searchField QLineEdit { background: transparent; border: none; font-size: 15px; }"
                                 "#searchField QToolButton { background: transparent; border: 2px solid transparent; border-radius: 6px; }"
                                 "#searchField QToolButton:focus { border-color: %3; }")
                      .arg(focused ? 2 : 1)
                      .arg(focused ? _accent.name() : QStringLiteral("#BDBDBD"), _accent.name()));
}
