#pragma once

#include <QLabel>
#include <QString>

// A label that shows `text` as plain text (never as rich text), styled by `style`.
inline QLabel *plainLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}
