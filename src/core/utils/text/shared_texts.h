#pragma once

// Equal texts of a long list held once. A list of 100,000 records repeats a few hundred texts
// (a product's name, "客户: 老王", a day) in every row it builds; each row making its own copy
// costs a heap block per text and row. Passing each text through one SharedTexts while the
// rows are built keeps the first copy of every text and hands it out again (QString shares
// its data between copies).

#include <QSet>
#include <QString>
#include <QStringList>

class SharedTexts {
public:
    // The first text equal to `text` passed in, or `text` itself when it is the first.
    QString operator()(const QString &text);
    // Each text of `texts` through the pool.
    QStringList operator()(QStringList texts);

private:
    QSet<QString> _texts;
};
