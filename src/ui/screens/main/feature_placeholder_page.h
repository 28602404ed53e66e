#pragma once

#include <QWidget>

// The page behind a feature tile whose screen is not in this build yet: its title with a back
// button and a short note. The real screens take these routes over.
class FeaturePlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit FeaturePlaceholderPage(const QString &title, QWidget *parent = nullptr);
};
