#pragma once

#include "assistant/chat_message_model.h"
#include "screens/data_assistant/answer_markdown.h"

#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

// The bubble of one answer while its row is in view: the reasoning panel ("推理过程", its header
// toggling it), the answer's selectable Markdown and the copy icon. Its height is worked out from
// its parts, so the list can size the row before the widget is laid out.
class AnswerBubble : public QWidget {
    Q_OBJECT
public:
    explicit AnswerBubble(QWidget *parent = nullptr);

    // Shows message `row` of `model`: what was appended to it since it was last shown, or all of
    // it when it is new here or was replaced. `showReasoning`: the reasoning panel is drawn when
    // the message has reasoning; `expanded`: its text shows. False when what it shows stayed as
    // it was (its row need not be measured or drawn again).
    bool showMessage(const ChatMessageModel &model, int row, bool showReasoning, bool expanded);
    void setMaxBubbleWidth(int width);
    const QString &content() const { return _content; }
    // Its answer and reasoning show all of their texts (they are laid out a piece per turn).
    bool isLaidOut() const { return _markdown->isLaidOut() && _reasoningBody->isLaidOut(); }
    QFrame *bubble() const { return _bubble; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int sideInset = 16;
    static constexpr int verticalGap = 6;

signals:
    void copyRequested();
    void reasoningToggled();
    // Its height may have changed at a later turn, as its texts were laid out.
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int _bubbleWidth(int width) const;
    int _markdownHeight(int innerWidth) const;

    QFrame *_bubble;
    QWidget *_panel;
    QToolButton *_header;
    AnswerMarkdownColumn *_reasoningBody;
    AnswerMarkdownColumn *_markdown = nullptr;
    QToolButton *_copy;
    QString _content;
    ChatMessageModel::TextMark _contentMark;
    ChatMessageModel::TextMark _reasoningMark;  // of the reasoning text shown, while it shows
    bool _hasPanel = false;
    bool _expanded = false;
    bool _panelShown = false; // the panel's state above is shown (set once a message is)
    int _maxBubbleWidth = 600;
};
