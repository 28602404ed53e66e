/*
 * Checks text fields that limit input by display width and show the used width in a counter, where
 * a Chinese character takes two columns and a Latin letter one. Text goes in through keys, inserts
 * and input-method events; the tests then compare what was kept, the cursor, the counter and its
 * colour. An edit that runs over is cut at its end, except that the cut waits while a composition
 * is open and stored text set by the program is left whole. The form variant adds a validator and
 * lets a caller replace the limit with its own formatters.
 */
#include "services/app_style_service.h"
#include "test_support.h"
#include "type_text.h"
#include "utils/text/visual_length_formatter.h"
#include "widgets/fields/text_field_with_counter.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/page_frame/footer_widget.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Grey that reads on the field's light fill (4.5:1), red at the limit.
const QColor kGrey(QStringLiteral("#757575"));
// The expected colours are written out here, so a changed colour in the widget makes the tests
// fail.
const QColor kRed(QStringLiteral("#EF5350"));

// The colour the counter is drawn in: its most opaque pixel.
QColor counterColour(const TextFieldWithCounter &field) {
    // Smoothed glyph edges are partly transparent and carry a weakened colour, so the pixel with
    // the highest alpha comes closest to the pen. An image with nothing drawn gives back the
    // transparent start value.
    const QImage image = field.counterLabel()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > ink.alpha())
                ink = c;
        }
    return ink;
}

// Sums the differences of the three channels and ignores alpha, leaving room for smoothing. The
// two expected colours differ by 122 + 34 + 37 = 193, far above 24, so one cannot pass for the
// other.
bool near(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
}

// Keeps at most `n` UTF-16 units; a stand-in for a caller's own formatter.
class AtMostUnits : public TextInputFormatter {
public:
    explicit AtMostUnits(int n) : _n(n) {}
    TextEditingValue formatEditUpdate(const TextEditingValue &, const TextEditingValue &v) const override {
        // A value that fits is passed on unchanged, cursor included; a longer one loses its tail
        // and gets the cursor at its end.
        return v.text.size() <= _n ? v : TextEditingValue::collapsedAtEnd(v.text.left(_n));
    }

private:
    int _n;
};

// The preedit is text still being composed and the commit is text that enters the field. Both may
// come in one event, and an event with both empty ends a composition without adding anything.
// Delivery is immediate, so results can be read right after the call.
void sendIme(QWidget *target, const QString &preedit, const QString &commit) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TstTextFieldWithCounter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { _window.reset(); }

    void counterGreyBelowAndRedAtMaximum();
    void typingStopsAtLimit();
    void pasteKeepsFittingBeginning();
    void typingInMiddleOfFullFieldDropsLastCharacter();
    void onChangedSeesOnlyFittingText();
    void compositionIsNotCutMidway();
    void multiLineFieldIsLimitedToo();
    void aStoredTextIsShownWhole();
    void ownFormattersReplaceLimit();
    void validatorRunsOnlyWhenAsked();
    void footer();

private:
    // Builds any field type with its own arguments, then hands it to the window, which owns and
    // deletes it. It does not wait for the window to appear; a test that measures geometry has to
    // do so itself.
    template <typename Field, typename... Args>
    Field *make(Args &&...args) {
        auto *field = new Field(std::forward<Args>(args)...);
        field->setParent(_window.get());
        _window->layout()->addWidget(field);
        _window->show();
        return field;
    }

    // Outlives the widgets because it is declared before _window and members are destroyed in
    // reverse order.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
};

void TstTextFieldWithCounter::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    _window = std::make_unique<QWidget>();
    new QVBoxLayout(_window.get());
    _window->resize(400, 300);
}

void TstTextFieldWithCounter::counterGreyBelowAndRedAtMaximum() {
    auto *field = make<TextFieldWithCounter>(30, InputDecoration{QStringLiteral("名称")}, nullptr, 1);
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("0/30"));
    typeText(field->lineEdit(), QStringLiteral("复合肥料尿素"));
    // Six characters at two columns each make 12.
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("12/30"));
    QVERIFY(near(counterColour(*field), kGrey));

    field->lineEdit()->insert(QStringLiteral("磷酸二铵钾肥有机肥料生物")); // 24 columns, 18 fit
    // Nine of the twelve inserted characters fit into the 18 free columns, which brings the field
    // to exactly 30 and turns the counter red at the limit, not just beyond it.
    QCOMPARE(field->text(), QStringLiteral("复合肥料尿素磷酸二铵钾肥有机肥"));
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("30/30"));
    QVERIFY(near(counterColour(*field), kRed));

    // The counter lies inside the field, 12 from its right and 8 from its bottom edge.
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QLineEdit *edit = field->lineEdit();
    const QRect counter = field->counterLabel()->geometry();
    // geometry() is relative to the parent, so the distances below mean something only if the edit
    // is the counter's parent.
    QCOMPARE(field->counterLabel()->parentWidget(), edit);
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width; the
    // extra 1 makes this the true gap. The same goes for bottom().
    QCOMPARE(edit->width() - counter.right() - 1, 12);
    QCOMPARE(edit->height() - counter.bottom() - 1, 8);
}

void TstTextFieldWithCounter::typingStopsAtLimit() {
    auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, nullptr, 1);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("abcdef"));
    QCOMPARE(field->text(), QStringLiteral("abcd"));
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("4/4"));
    QVERIFY(near(counterColour(*field), kRed));
}

void TstTextFieldWithCounter::pasteKeepsFittingBeginning() {
    auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, nullptr, 1);
    QLineEdit *edit = field->lineEdit();
    edit->insert(QStringLiteral("张三李"));
    // Three characters need 6 columns and 4 are allowed, so two remain, with the cursor behind
    // them.
    QCOMPARE(field->text(), QStringLiteral("张三"));
    QCOMPARE(edit->cursorPosition(), 2);

    edit->clear();
    // 1 + 1 + 2 columns fill the limit exactly, so nothing is cut.
    edit->insert(QStringLiteral("ab张"));
    QCOMPARE(field->text(), QStringLiteral("ab张"));
    edit->clear();
    // Three letters leave one column, too few for a character two wide. It is dropped whole, and
    // the field stays at 3 of 4.
    edit->insert(QStringLiteral("abc张"));
    QCOMPARE(field->text(), QStringLiteral("abc"));
    QCOMPARE(edit->cursorPosition(), 3);

    // One undo takes the paste back whole; the cut is not an edit of its own.
    edit->undo();
    QCOMPARE(field->text(), QString());
    edit->redo();
    QCOMPARE(field->text(), QStringLiteral("abc"));
}

void TstTextFieldWithCounter::typingInMiddleOfFullFieldDropsLastCharacter() {
    auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, nullptr, 1);
    QLineEdit *edit = field->lineEdit();
    edit->insert(QStringLiteral("abcd"));
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_X);
    // The new letter makes "axbcd", and the cut takes the last letter, not the one just typed. The
    // cursor lands at the end, 4, rather than behind the x at 2.
    QCOMPARE(field->text(), QStringLiteral("axbc"));
    QCOMPARE(edit->cursorPosition(), 4);
}

void TstTextFieldWithCounter::onChangedSeesOnlyFittingText() {
    QStringList seen;
    auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, [&](const QString &t) { seen << t; }, 1);
    field->lineEdit()->insert(QStringLiteral("12345"));
    // One edit gives one call, and it carries the text after the cut; "12345" is never reported.
    QCOMPARE(seen, QStringList{QStringLiteral("1234")});
}

void TstTextFieldWithCounter::compositionIsNotCutMidway() {
    auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, nullptr, 1);
    QLineEdit *edit = field->lineEdit();
    edit->insert(QStringLiteral("张三"));
    edit->setFocus();

    // A committed character while the composition goes on: the text may run over for now.
    sendIme(edit, QStringLiteral("si"), QStringLiteral("李"));
    QCOMPARE(field->text(), QStringLiteral("张三李"));
    // The counter shows the real width even above the limit, so it reads 6 of 4 while the cut is
    // pending. The preedit itself is not part of text().
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("6/4"));
    sendIme(edit, QStringLiteral("si'y"), QString());
    QCOMPARE(field->text(), QStringLiteral("张三李"));

    // The composition ends with a commit: the whole edit is cut at once.
    sendIme(edit, QString(), QStringLiteral("四"));
    QCOMPARE(field->text(), QStringLiteral("张三"));
    QCOMPARE(edit->cursorPosition(), 2);

    // A composition that is cancelled still gets the deferred cut.
    sendIme(edit, QStringLiteral("w"), QStringLiteral("王"));
    QCOMPARE(field->text(), QStringLiteral("张三王"));
    sendIme(edit, QString(), QString());
    // Nothing is committed when a composition is cancelled, so the cut may come a little after the
    // event and has to be waited for.
    QTRY_COMPARE(field->text(), QStringLiteral("张三"));
}

void TstTextFieldWithCounter::multiLineFieldIsLimitedToo() {
    // Without a number of lines the field is built on a QPlainTextEdit, and lineEdit() returns
    // null.
    auto *field = make<TextFieldWithCounter>(7, InputDecoration{}, nullptr, std::nullopt);
    QPlainTextEdit *edit = field->plainTextEdit();
    QVERIFY(edit && !field->lineEdit());
    edit->insertPlainText(QStringLiteral("备注\n第二行很长"));
    // Two characters take 4 columns, the line break 1 and one more character 2, which makes 7. The
    // cursor position counts characters, not columns, hence 4 below.
    QCOMPARE(field->text(), QStringLiteral("备注\n第"));
    QCOMPARE(edit->textCursor().position(), 4);
    QCOMPARE(field->counterLabel()->text(), QStringLiteral("7/7"));
    // As in the single-line field, the insert and its cut form a single undo step.
    edit->undo();
    QCOMPARE(field->text(), QString());
}

// The limit is for typing: a note the books hold beyond it (another client's) is shown whole,
// so an edit that leaves it alone gives it back as stored.
void TstTextFieldWithCounter::aStoredTextIsShownWhole() {
    // Runs once for the single-line editor and once for the multi-line one, as each has its own
    // way of taking text.
    for (const std::optional<int> lines : {std::optional<int>(1), std::optional<int>()}) {
        auto *field = make<TextFieldWithCounter>(4, InputDecoration{}, nullptr, lines);
        field->setText(QStringLiteral("复合肥料"));
        QCOMPARE(field->text(), QStringLiteral("复合肥料"));
        QCOMPARE(field->counterLabel()->text(), QStringLiteral("8/4"));
    }
}

void TstTextFieldWithCounter::ownFormattersReplaceLimit() {
    // The maximum of 3 now only feeds the counter, while the given formatter decides what stays: 5
    // units are kept, the counter reads 5/3, and it is red above the maximum as well.
    auto *own = make<TextFormFieldWithCounter>(3, InputDecoration{}, nullptr, nullptr, 1,
                                               TextInputFormatters{std::make_shared<AtMostUnits>(5)});
    QTest::keyClicks(own->lineEdit(), QStringLiteral("abcdefg"));
    QCOMPARE(own->text(), QStringLiteral("abcde"));
    QCOMPARE(own->counterLabel()->text(), QStringLiteral("5/3"));
    QVERIFY(near(counterColour(*own), kRed));

    // An empty list of formatters is not the same as leaving the argument out: it removes the
    // limit altogether, whereas leaving it out, as further down, keeps the built-in one.
    auto *unlimited = make<TextFormFieldWithCounter>(200, InputDecoration{}, nullptr, nullptr, 1, TextInputFormatters{});
    const QString longText(250, QLatin1Char('x'));
    unlimited->lineEdit()->insert(longText);
    QCOMPARE(unlimited->text(), longText);
    QCOMPARE(unlimited->counterLabel()->text(), QStringLiteral("250/200"));

    // Without formatters of its own, the form field has the visual-length limit.
    auto *plain = make<TextFormFieldWithCounter>(4, InputDecoration{}, nullptr, nullptr, 1);
    plain->lineEdit()->insert(QStringLiteral("张三李"));
    QCOMPARE(plain->text(), QStringLiteral("张三"));
}

void TstTextFieldWithCounter::validatorRunsOnlyWhenAsked() {
    auto *field = make<TextFormFieldWithCounter>(
        20, InputDecoration{QStringLiteral("名称"), {}, QStringLiteral("必填")},
        [](const QString &t) -> std::optional<QString> {
            if (t.trimmed().isEmpty())
                return QStringLiteral("请输入名称");
            return std::nullopt;
        },
        nullptr, 1);
    auto *supporting = field->findChild<QLabel *>(QStringLiteral("supportingText"));
    QCOMPARE(supporting->text(), QStringLiteral("必填"));
    QVERIFY(!field->validate());
    QCOMPARE(supporting->text(), QStringLiteral("请输入名称"));
    typeText(field->lineEdit(), QStringLiteral("尿素"));
    // Typing valid text does not clear the message; it stays until validate() runs again, and then
    // the helper text takes its place back.
    QCOMPARE(field->errorText(), QStringLiteral("请输入名称"));
    QVERIFY(field->validate());
    QCOMPARE(supporting->text(), QStringLiteral("必填"));
}

void TstTextFieldWithCounter::footer() {
    auto *footer = make<FooterWidget>();
    QVERIFY(!footer->text().isEmpty());
    // The mask picks out the horizontal flag, so a vertical alignment set alongside it does not
    // matter.
    QCOMPARE(footer->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(footer->contentsMargins(), QMargins(8, 8, 8, 8));
}

QTEST_MAIN(TstTextFieldWithCounter)
#include "tst_text_field_with_counter.moc"
