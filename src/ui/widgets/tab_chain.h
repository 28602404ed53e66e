#pragma once

#include <QList>

#include <initializer_list>

class QWidget;

// Puts `widgets` one after another in the Tab order of their window, in the order listed (the
// order they are seen in, top to bottom, left to right). Hidden or disabled ones are skipped by
// Tab as usual, so a chain may name controls that come and go.
void setTabChain(std::initializer_list<QWidget *> widgets);
void setTabChain(const QList<QWidget *> &widgets);
