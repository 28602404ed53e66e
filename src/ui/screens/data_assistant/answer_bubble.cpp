/*
 * Draws one chat answer as a bubble holding a collapsible reasoning panel, the answer's Markdown
 * and a copy button. The constructor builds the parts once, and showMessage then feeds them from
 * the model, passing on just the new text where the model can supply it. The Markdown columns lay
 * their pieces out in later turns, so the height can still change after showMessage returns, which
 * heightChanged reports. heightForWidth adds the height up from the same constants that the
 * layouts use, so the two must change together.
 */
#include "screens/data_assistant/answer_bubble.h"

#include "styling/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These set the layout margins and fixed sizes and are also summed in heightForWidth. A margin
// changed in one place alone would make the row too tall or cut the bubble off.
constexpr int kBubblePadding = 12;
constexpr int kBubbleHeaderHeight = 30;
constexpr int kPanelPadding = 8;
constexpr int kSpacing = 8;
constexpr int kCopyRow = 20;

// The header's style sheet spells this colour out again as #6A1B9A, so the two must be changed
// together.
const QColor kPurple(0x6A, 0x1B, 0x9A);

AnswerMarkdownBody::Style answerStyle() { return {}; }

AnswerMarkdownBody::Style reasoningStyle() {
    AnswerMarkdownBody::Style style;
    style.fontSize = 13;
    style.colour = kPurple;
    style.headings = false;
    return style;
}

} // namespace

AnswerBubble::AnswerBubble(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("answerBubbleRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sideInset, verticalGap, sideInset, verticalGap);
    row->setSpacing(0);
    _bubble = new QFrame(this);
    _bubble->setObjectName(QStringLiteral("answerBubble"));
    // The id selector keeps the border off child widgets, which would inherit an unqualified rule.
    // heightForWidth counts the border as 2 pixels.
    _bubble->setStyleSheet(QStringLiteral("#answerBubble { background: white; border: 1px solid #EEEEEE; border-radius: 12px; }"));
    row->addWidget(_bubble, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addStretch(1);

    auto *column = new QVBoxLayout(_bubble);
    column->setContentsMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding);
    column->setSpacing(kSpacing);

    _panel = new QFrame(_bubble);
    _panel->setObjectName(QStringLiteral("reasoningPanel"));
    _panel->setStyleSheet(QStringLiteral("#reasoningPanel { background: #F3E5F5; border: 1px solid #E1BEE7; border-radius: 8px; }"));
    auto *panelColumn = new QVBoxLayout(_panel);
    panelColumn->setContentsMargins(kPanelPadding, 0, kPanelPadding, kPanelPadding);
    panelColumn->setSpacing(0);
    _header = new QToolButton(_panel);
    _header->setObjectName(QStringLiteral("reasoningHeader"));
    _header->setText(QStringLiteral("推理过程"));
    _header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header->setAutoRaise(true);
    _header->setFixedHeight(kBubbleHeaderHeight);
    _header->setCursor(Qt::PointingHandCursor);
    _header->setStyleSheet(QStringLiteral("QToolButton { color: #6A1B9A; border: none; }"));
    // A click changes nothing here: the panel opens or closes when showMessage is next called with
    // the other value of expanded.
    connect(_header, &QToolButton::clicked, this, &AnswerBubble::reasoningToggled);
    panelColumn->addWidget(_header, 0, Qt::AlignLeft);
    _reasoningBody = new AnswerMarkdownColumn(reasoningStyle(), _panel);
    _reasoningBody->setObjectName(QStringLiteral("reasoningBody"));
    panelColumn->addWidget(_reasoningBody);
    // Pieces appear over several turns, so each one can alter the height after the row was
    // measured.
    connect(_reasoningBody, &AnswerMarkdownColumn::viewsChanged, this, [this] {
        updateGeometry();
        emit heightChanged();
    });
    column->addWidget(_panel);

    _copy = new QToolButton(_bubble);
    _copy->setObjectName(QStringLiteral("copyButton"));
    _copy->setIcon(MaterialIcons::icon("content_copy", QColor(0x9E, 0x9E, 0x9E), 16));
    _copy->setAutoRaise(true);
    _copy->setFixedSize(kCopyRow, kCopyRow);
    _copy->setToolTip(QStringLiteral("复制"));
    _copy->setCursor(Qt::PointingHandCursor);
    connect(_copy, &QToolButton::clicked, this, &AnswerBubble::copyRequested);
    column->addWidget(_copy, 0, Qt::AlignRight);
    _markdown = new AnswerMarkdownColumn(answerStyle(), _bubble);
    _markdown->setMarkdown(QString());
    connect(_markdown, &AnswerMarkdownColumn::viewsChanged, this, [this] {
        updateGeometry();
        emit heightChanged();
    });
    // Index 1 puts the answer between the panel at 0 and the copy button, which was added first.
    column->insertWidget(1, _markdown);
    _header->setIcon(MaterialIcons::icon("chevron_right", kPurple, 18));
    _reasoningBody->setVisible(false);
    _panel->setVisible(false);
}

bool AnswerBubble::showMessage(const ChatMessageModel &model, int row, bool showReasoning, bool expanded) {
    bool changed = false;
    if (const std::optional<QString> more = model.textSince(row, "content", _contentMark)) {
        if (!more->isEmpty()) {
            // The whole text is kept even when appendMarkdown returns false because the view has
            // reached its display limit.
            _content += *more;
            changed = _markdown->appendMarkdown(*more);
        }
    } else {
        _content = model.text(row, "content", _contentMark);
        _markdown->setMarkdown(_content);
        changed = true;
    }
    const bool panel = showReasoning && model.hasText(row, "reasoning_content");
    // The flags start out false, so a first message without a panel would look unchanged;
    // _panelShown forces that first pass.
    if (panel != _hasPanel || expanded != _expanded || !_panelShown) {
        // A switch of expanded counts as a change only while the panel is there, since otherwise
        // nothing visible differs.
        changed = changed || panel != _hasPanel || (panel && expanded != _expanded);
        _hasPanel = panel;
        _expanded = expanded;
        _panelShown = true;
        _panel->setVisible(panel);
        _header->setIcon(expanded ? MaterialIcons::icon("arrow_drop_down", kPurple, 18) : MaterialIcons::icon("chevron_right", kPurple, 18));
        _reasoningBody->setVisible(panel && expanded);
    }
    // Reasoning is read only while it is open, so a collapsed panel costs no layout as text
    // streams in.
    if (panel && expanded) {
        if (const std::optional<QString> more = model.textSince(row, "reasoning_content", _reasoningMark)) {
            if (!more->isEmpty() && _reasoningBody->appendMarkdown(*more))
                changed = true;
        } else {
            _reasoningBody->setMarkdown(model.text(row, "reasoning_content", _reasoningMark));
            changed = true;
        }
    } else {
        _reasoningMark = {}; // read whole when it shows again
    }
    if (changed)
        updateGeometry();
    return changed;
}

void AnswerBubble::setMaxBubbleWidth(int width) {
    _maxBubbleWidth = width;
    _bubble->setFixedWidth(_bubbleWidth(this->width()));
}

// With the default maximum of 600, a row 500 wide gives 500 - 32 = 468. A row 100 wide gives 68,
// which is raised to 80.
int AnswerBubble::_bubbleWidth(int width) const { return std::max(80, std::min(_maxBubbleWidth, width - 2 * sideInset)); }

int AnswerBubble::_markdownHeight(int inner) const { return _markdown->contentHeight(inner); }

int AnswerBubble::heightForWidth(int width) const {
    // The borders of the bubble and the panel take a pixel on each side, across as well as down:
    // measured 2 pixels wider than they are laid out, the answer's texts were laid out again on a
    // copy at every measure, and could come out a line short.
    const int inner = _bubbleWidth(width) - 2 * kBubblePadding - 2;
    // The fixed part is 12 + 24 + 2 + 8 + 20 = 66 pixels. A collapsed panel adds 30 + 8 + 2 + 8 =
    // 48.
    int height = 2 * verticalGap + 2 * kBubblePadding + 2 + _markdownHeight(inner) + kSpacing + kCopyRow;
    if (_hasPanel) {
        height += kBubbleHeaderHeight + kPanelPadding + 2 + kSpacing;
        if (_expanded)
            height += _reasoningBody->contentHeight(inner - 2 * kPanelPadding - 2);
    }
    return height;
}

void AnswerBubble::resizeEvent(QResizeEvent *event) {
    _bubble->setFixedWidth(_bubbleWidth(width()));
    QWidget::resizeEvent(event);
}
