#include "look_check_texts.h"

#include "look_check.h"
#include "look_check_parts.h"

#include "widgets/page_frame/app_bar_icon_button.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

namespace LookCheckTexts {

using namespace LookCheckParts;

namespace {

// Qt's own file dialog lays out and words its views as the platform's dialog does (its columns,
// its dates): what it shows says nothing about the program.
bool inQtFileDialog(const QWidget *w) { return w->window()->inherits("QFileDialog"); }

QString cutFault(const QWidget *w, const char *what, int need, int has, const QString &text) {
    return QStringLiteral("%1: %2 cut, needs %3 px, has %4: \"%5\"").arg(where(w), QLatin1String(what)).arg(need).arg(has).arg(shown(text));
}

// The colour most of `rect` of `image` is painted in: what a text there is drawn on (its strokes
// take a small part of it).
QColor groundOf(const QImage &image, const QRect &rect) {
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0xFFFFFFFFu;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

void collectLabels(QWidget *w, QList<QLabel *> &out) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || !visibleOnScreen(cw))
            continue;
        if (auto *label = qobject_cast<QLabel *>(cw))
            out << label;
        collectLabels(cw, out);
    }
}

// A key a model keeps for itself ("server", "income_positive", "supplierId"), or a field's
// stored name a row shows as stored: data, not a text of the program's.
bool isKey(const QString &text) {
    static const QRegularExpression key(QStringLiteral("^[a-z][A-Za-z0-9_.-]*$"));
    return key.match(text).hasMatch();
}

void addTexts(const QVariant &value, QStringList &texts, bool keysToo) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (keysToo || !isKey(text))
            texts << text;
    } else if (value.typeId() == QMetaType::QStringList) {
        for (const QString &text : value.toStringList())
            if (keysToo || !isKey(text))
                texts << text;
    }
}

} // namespace

void checkComboText(QComboBox *combo, QStringList &out) {
    if (!ruleOn("comboText") || combo->isEditable() || inQtFileDialog(combo))
        return;
    const int index = combo->currentIndex();
    const QString text = index >= 0 ? combo->currentText() : combo->placeholderText();
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = text;
    option.subControls = QStyle::SC_All;
    if (index >= 0) {
        option.currentIcon = combo->itemIcon(index);
        option.iconSize = combo->iconSize();
    }
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int need = combo->fontMetrics().horizontalAdvance(text);
    if (!option.currentIcon.isNull())
        need += option.iconSize.width() + 4;
    // The label is drawn a pixel inside the field on either side.
    const int room = field.width() - 2;
    if (need > room + kSlack)
        out << cutFault(combo, "drop-down's chosen text", need, room, text);
}

void checkCheckText(QAbstractButton *button, QStringList &out) {
    if (!ruleOn("checkText") || !(qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)))
        return;
    const QString text = withoutMnemonic(button->text());
    if (text.trimmed().isEmpty())
        return;
    // The mark, the gap and the text, as the style lays them out.
    const QSize need = button->sizeHint();
    if (need.width() > button->width() + kSlack)
        out << cutFault(button, "check box text", need.width(), button->width(), text);
    else if (button->fontMetrics().height() > button->height() + kSlack)
        out << cutFault(button, "check box text", button->fontMetrics().height(), button->height(), text);
}

void checkHeaderTexts(QHeaderView *header, QStringList &out) {
    if (!ruleOn("headerText") || !header->model() || header->orientation() != Qt::Horizontal || header->isHidden() ||
        inQtFileDialog(header))
        return;
    // A heading's hint is its text with the style's margin on either side and the sort mark: the
    // text itself is cut once the section leaves it less than its own width.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
        if (text.trimmed().isEmpty())
            continue;
        const int need = header->sectionSizeHint(section) - 2 * margin;
        const int has = header->sectionSize(section);
        if (need > has + kSlack)
            out << cutFault(header, "table heading", need, has, text);
    }
}

void checkTextContrast(QWidget *window, QStringList &out) {
    if (!ruleOn("contrast") || inQtFileDialog(window))
        return;
    QList<QLabel *> labels;
    collectLabels(window, labels);
    if (labels.isEmpty())
        return;
    // What lies under a dimming (the window behind a dialog) is meant to recede, and what a
    // passing message covers for a moment is not seen at all.
    QList<QWidget *> covers;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (visibleOnScreen(w) && (w->property("role").toString() == QLatin1String("scrim") ||
                                   w->objectName().endsWith(QLatin1String("Scrim")) || w->inherits("SnackBar") ||
                                   w->inherits("MemberNotificationBanner")))
            covers << w;
    const QImage look = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = look.width() > 0 && window->width() > 0 ? qreal(look.width()) / window->width() : 1.0;
    for (QLabel *label : std::as_const(labels)) {
        // A greyed text is meant to recede; a picture or markup carries colours of its own.
        if (!label->isEnabled() || !label->pixmap().isNull() || label->text().trimmed().isEmpty() ||
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QRect drawn = label->visibleRegion().boundingRect().intersected(drawnRect(label));
        if (drawn.width() < 4 || drawn.height() < 4)
            continue;
        const QRect atWindow(label->mapTo(window, drawn.topLeft()), drawn.size());
        if (std::any_of(covers.cbegin(), covers.cend(), [&](QWidget *c) {
                return !c->isAncestorOf(label) && QRect(c->mapTo(window, QPoint(0, 0)), c->size()).intersects(atWindow);
            }))
            continue;
        const QRect inWindow(label->mapTo(window, drawn.topLeft()) * ratio, drawn.size() * ratio);
        const QColor ground = groundOf(look, inWindow);
        const QColor ink = over(label->palette().color(QPalette::Active, label->foregroundRole()), ground);
        const double c = contrast(ink, ground);
        if (c < 2.0)
            out << QStringLiteral("%1: text of %2 on %3, a contrast of %4:1: \"%5\"")
                       .arg(where(label), ink.name(), ground.name())
                       .arg(c, 0, 'f', 1)
                       .arg(shown(label->text()));
    }
}

void checkBarIconColours(QWidget *bar, QStringList &out) {
    if (!ruleOn("barIconColour"))
        return;
    const QColor expected = appBarIconColour();
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        if (!visibleOnScreen(button) || !button->isEnabled() || button->icon().isNull() || !button->text().trimmed().isEmpty())
            continue;
        const auto ink = inkOf(button->icon().pixmap(button->iconSize()).toImage());
        if (!ink)
            continue;
        const int apart = qMax(qAbs(ink->red() - expected.red()), qMax(qAbs(ink->green() - expected.green()), qAbs(ink->blue() - expected.blue())));
        if (apart > 48)
            out << QStringLiteral("%1: icon %2 where the style draws its title bar's icons %3")
                       .arg(where(button), ink->name(), expected.name());
    }
}

bool isProgramEnglish(const QString &text) {
    static const QSet<QString> terms = {
        // Names the texts of the program use as they are
        QStringLiteral("workspace"), QStringLiteral("ws"), QStringLiteral("api"), QStringLiteral("key"),
        QStringLiteral("deepseek"), QStringLiteral("chat"), QStringLiteral("reasoner"), QStringLiteral("json"),
        QStringLiteral("csv"), QStringLiteral("pdf"), QStringLiteral("id"), QStringLiteral("cupertino"),
        QStringLiteral("material"), QStringLiteral("fluent"), QStringLiteral("valdrin"), QStringLiteral("github"),
        QStringLiteral("temperature"), QStringLiteral("ai"), QStringLiteral("windows"), QStringLiteral("macos"),
        QStringLiteral("linux"), QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("http"),
        QStringLiteral("https"), QStringLiteral("url"), QStringLiteral("lan"), QStringLiteral("kg"),
        QStringLiteral("kb"), QStringLiteral("mb"), QStringLiteral("gb"),
        // The audit log's badge of stored (English) field names
        QStringLiteral("en")};
    const QString plain = withoutMnemonic(text).trimmed();
    if (plain.isEmpty())
        return false;
    for (const QChar c : plain)
        if (c.script() == QChar::Script_Han)
            return false;
    // An address, a mail box or a path is data, whatever its letters.
    if (plain.contains(QStringLiteral("://")) || plain.contains(QLatin1Char('@')) || plain.contains(QLatin1Char('/')) ||
        plain.contains(QLatin1Char('\\')))
        return false;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = word.globalMatch(plain); it.hasNext();)
        if (!terms.contains(it.next().captured().toLower()))
            return true;
    return false;
}

void checkDelegateTexts(QAbstractItemView *view, QStringList &out) {
    if (!ruleOn("delegateText") || !view->model() || inQtFileDialog(view))
        return;
    QAbstractItemModel *model = view->model();
    const QRect seen = view->viewport()->rect();
    QStringList texts;
    const auto readRow = [&](const QModelIndex &parent, int row) {
        const QModelIndex first = model->index(row, 0, parent);
        if (!view->visualRect(first).intersects(seen))
            return false;
        for (int column = 0; column < model->columnCount(parent); ++column)
            addTexts(model->index(row, column, parent).data(Qt::DisplayRole), texts, true);
        // A card's other texts are kept under roles of its own; a key a model keeps for itself
        // looks like one and is not read.
        addTexts(first.data(Qt::ToolTipRole), texts, true);
        for (int role = Qt::UserRole; role < Qt::UserRole + 64; ++role)
            addTexts(first.data(role), texts, false);
        return true;
    };
    const int rows = model->rowCount(view->rootIndex());
    for (int row = 0, read = 0; row < rows && read < 200; ++row) {
        if (!readRow(view->rootIndex(), row))
            continue;
        ++read;
        auto *tree = qobject_cast<QTreeView *>(view);
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (tree && tree->isExpanded(index))
            for (int child = 0; child < model->rowCount(index) && read < 200; ++child)
                read += readRow(index, child) ? 1 : 0;
    }
    texts.removeDuplicates();
    for (const QString &text : std::as_const(texts)) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (isKey(line.trimmed()))
                continue;
            if (LookCheck::isQtEnglish(line))
                out << QStringLiteral("%1: a row paints Qt's own text in English: \"%2\"").arg(where(view), shown(line));
            else if (ruleOn("programEnglish") && isProgramEnglish(line))
                out << QStringLiteral("%1: a row paints English: \"%2\"").arg(where(view), shown(line));
        }
    }
}

} // namespace LookCheckTexts
