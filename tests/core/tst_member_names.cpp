// A leading "_" tells a reader that a member is the class's own business: nothing outside it
// calls it, so it can change without a look elsewhere. A public member named that way lies about
// it. Protected members may keep the prefix: they are the class's business and its subclasses'.
#include "source_files.h"

#include <QRegularExpression>
#include <QtTest>

#include <optional>
#include <utility>

namespace {

// `text` with comments, string and character literals and preprocessor lines blanked out:
// every character keeps its place (newlines stay), so offsets still tell lines.
QString memberNamesBlanked(const QString &text) {
    QString out = text;
    const qsizetype n = text.size();
    auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    qsizetype i = 0;
    bool lineStart = true;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (lineStart && c == u'#') {
            // A directive runs to the end of its line, and on over escaped line ends.
            end = i;
            while (end < n && text[end] != u'\n')
                end += (text[end] == u'\\' && end + 1 < n) ? 2 : 1;
        } else if (text.mid(i, 2) == QLatin1String("//")) {
            end = text.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == u'R' && text.mid(i, 2) == QLatin1String("R\"") && (i == 0 || !text[i - 1].isLetterOrNumber())) {
            const qsizetype open = text.indexOf(u'(', i + 2);
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            end = open < 0 ? n : text.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && text[i - 1].isDigit()))) {
            // A quote after a digit is a digit separator (1'000), not a character literal.
            while (end < n && text[end] != c && text[end] != u'\n')
                end += text[end] == u'\\' ? 2 : 1;
            end = qMin(end + 1, n);
        }
        if (end > i + 1 || c == u'#')
            blank(i, end);
        lineStart = false;
        i = end;
    }
    return out;
}

struct MemberNameToken {
    QString text;
    qsizetype offset;
};

QList<MemberNameToken> memberNameTokens(const QString &code) {
    static const QRegularExpression token(QStringLiteral(R"([A-Za-z_]\w*|::|->|\S)"));
    QList<MemberNameToken> tokens;
    for (auto it = token.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        tokens.append({m.captured(), m.capturedStart()});
    }
    return tokens;
}

enum class MemberAccess { Public, Protected, Private };

// A brace the walk is inside: a namespace (or `extern "C"`) or a class, struct or union.
struct MemberNameScope {
    bool isClass = false;
    QString name;
    MemberAccess access = MemberAccess::Private;
};

// The index of the brace that closes the one at `open`.
qsizetype closingBrace(const QList<MemberNameToken> &tokens, qsizetype open) {
    int depth = 0;
    for (qsizetype k = open; k < tokens.size(); ++k) {
        if (tokens[k].text == u'{')
            ++depth;
        else if (tokens[k].text == u'}' && --depth == 0)
            return k;
    }
    return tokens.size() - 1;
}

// What the statement before a "{" opens: a class (with its name), a namespace, or neither.
std::optional<MemberNameScope> scopeOpenedBy(QStringList words) {
    if (!words.isEmpty() && words.first() == QLatin1String("template")) {
        int depth = 0;
        qsizetype k = 1;
        for (; k < words.size(); ++k) {
            if (words[k] == u'<')
                ++depth;
            else if (words[k] == u'>' && --depth == 0)
                break;
        }
        words = words.mid(k + 1);
    }
    if (words.isEmpty())
        return std::nullopt;
    if (words.contains(QStringLiteral("namespace")) || words.first() == QLatin1String("extern"))
        return MemberNameScope{};
    if (words.contains(QStringLiteral("(")) || words.contains(QStringLiteral("=")))
        return std::nullopt;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QString &w = words[k];
        if (w == QLatin1String("enum"))
            return std::nullopt;
        if (w != QLatin1String("class") && w != QLatin1String("struct") && w != QLatin1String("union"))
            continue;
        // The name is the last word of the head before its bases: "class EXPORT Name final : ...".
        QString name;
        for (qsizetype j = k + 1; j < words.size() && words[j] != u':'; ++j)
            if (words[j] != QLatin1String("final") && (words[j][0].isLetter() || words[j][0] == u'_'))
                name = words[j];
        return MemberNameScope{true, name, w == QLatin1String("class") ? MemberAccess::Private : MemberAccess::Public};
    }
    return std::nullopt;
}

// The access a label at `k` sets ("public:", "public slots:", "signals:"), and the index of its
// colon; nothing when the token starts no label.
std::optional<std::pair<MemberAccess, qsizetype>> accessLabel(const QList<MemberNameToken> &tokens, qsizetype k) {
    const QString &w = tokens[k].text;
    auto colonAt = [&tokens](qsizetype j) { return j < tokens.size() && tokens[j].text == u':'; };
    if (w == QLatin1String("signals") || w == QLatin1String("Q_SIGNALS"))
        return colonAt(k + 1) ? std::optional(std::pair(MemberAccess::Public, k + 1)) : std::nullopt;
    MemberAccess access;
    if (w == QLatin1String("public"))
        access = MemberAccess::Public;
    else if (w == QLatin1String("protected"))
        access = MemberAccess::Protected;
    else if (w == QLatin1String("private"))
        access = MemberAccess::Private;
    else
        return std::nullopt;
    qsizetype j = k + 1;
    if (j < tokens.size() && (tokens[j].text == QLatin1String("slots") || tokens[j].text == QLatin1String("Q_SLOTS")))
        ++j;
    return colonAt(j) ? std::optional(std::pair(access, j)) : std::nullopt;
}

// Each public member declared with a leading underscore in the classes, structs and unions of
// `files`, as "path:line: Class::_name". A struct's members are public until a label says
// otherwise; `public slots:` and `signals:` are public; nested classes count on their own.
QStringList publicUnderscoredMembers(const QList<SourceFile> &files) {
    static const QRegularExpression underscored(QStringLiteral("^_[a-z]\\w*$"));
    static const QStringList declares{QStringLiteral("("), QStringLiteral(";"), QStringLiteral("="), QStringLiteral("{"),
                                      QStringLiteral("["), QStringLiteral(",")};
    QStringList found;
    for (const SourceFile &file : files) {
        const QList<MemberNameToken> tokens = memberNameTokens(memberNamesBlanked(file.text));
        QList<MemberNameScope> scopes;
        QStringList statement;
        int parens = 0;
        // Inside an initializer, a member initializer list or a bit-field width: no name declared.
        bool inValue = false;
        for (qsizetype k = 0; k < tokens.size(); ++k) {
            const QString &w = tokens[k].text;
            MemberNameScope *scope = scopes.isEmpty() ? nullptr : &scopes.last();
            if (parens == 0 && w == u'{') {
                if (const std::optional<MemberNameScope> opened = scopeOpenedBy(statement)) {
                    scopes.append(*opened);
                    inValue = false;
                } else {
                    // A body or a braced initializer; one followed by "," is an entry of an
                    // initializer list, which goes on.
                    k = closingBrace(tokens, k);
                    inValue = inValue && k + 1 < tokens.size() && tokens[k + 1].text == u',';
                }
                statement.clear();
                continue;
            }
            if (parens == 0 && w == u'}') {
                if (!scopes.isEmpty())
                    scopes.removeLast();
                statement.clear();
                inValue = false;
                continue;
            }
            if (w == u'(' || w == u'[')
                ++parens;
            else if (w == u')' || w == u']')
                parens = qMax(0, parens - 1);
            if (parens == 0 && w == u';') {
                statement.clear();
                inValue = false;
                continue;
            }
            if (scope && scope->isClass && parens == 0) {
                if (const auto label = accessLabel(tokens, k)) {
                    scope->access = label->first;
                    k = label->second;
                    statement.clear();
                    continue;
                }
                if ((w == u'=' && !(statement.size() && statement.last() == QLatin1String("operator"))) || w == u':')
                    inValue = true;
                const QString before = k > 0 ? tokens[k - 1].text : QString();
                const bool usingDeclaration = before == QLatin1String("::") && statement.size()
                                              && statement.first() == QLatin1String("using");
                if (!inValue && scope->access == MemberAccess::Public && underscored.match(w).hasMatch()
                    && k + 1 < tokens.size() && declares.contains(tokens[k + 1].text)
                    && (usingDeclaration
                        || (before != QLatin1String("::") && before != QLatin1String(".") && before != QLatin1String("->")
                            && before != QLatin1String("~"))))
                    found.append(QStringLiteral("%1: %2::%3").arg(file.where(tokens[k].offset), scope->name, w));
            }
            statement.append(w);
        }
    }
    return found;
}

} // namespace

class TstMemberNames : public QObject {
    Q_OBJECT

private slots:
    void plantedPublicUnderscoresAreFound() {
        const QString planted = QStringLiteral(
            "class Planted : public QWidget {\n"                                          // 1
            "    Q_OBJECT\n"                                                              // 2
            "public:\n"                                                                   // 3
            "    explicit Planted(QWidget *parent) : QWidget(parent), _count{0}, _name() {}\n" // 4
            "    void _shown(const QString &text = QStringLiteral(\"_x;\"));\n"           // 5
            "    int count() const { int _local = _count; return _local; }\n"             // 6
            "    // void _commented();\n"                                                 // 7
            "    int width = _count;\n"                                                   // 8
            "public slots:\n"                                                             // 9
            "    void _onClicked();\n"                                                    // 10
            "signals:\n"                                                                  // 11
            "    void _changed(int value);\n"                                             // 12
            "protected:\n"                                                                // 13
            "    virtual void _reload();\n"                                               // 14
            "    using QWidget::_base;\n"                                                 // 15
            "private slots:\n"                                                            // 16
            "    void _onTimer();\n"                                                      // 17
            "private:\n"                                                                  // 18
            "    struct Part { int _size = 0; unsigned flags : 3; };\n"                   // 19
            "    int _count;\n"                                                           // 20
            "    QString _name;\n"                                                        // 21
            "public:\n"                                                                   // 22
            "    using Base::_inherited;\n"                                               // 23
            "};\n"                                                                        // 24
            "struct Plain { QString _label; int size = 0; };\n"                           // 25
            "class Quiet { int _hidden = 0; public: int shown() const; };\n"              // 26
            "enum class Kind { _a, _b };\n"                                               // 27
            "template <typename T> class Holder { T _held; public: T _get() const; };\n"  // 28
            "namespace inner {\n"                                                         // 29
            "inline void _free() { struct Local { int _x; }; }\n"                         // 30
            "struct Nested { struct Deep { int _deep; }; private: int _kept; };\n"        // 31
            "}\n");
        const QStringList found = publicUnderscoredMembers({{QStringLiteral("src/planted.h"), planted}});
        QCOMPARE(found, QStringList({
                            QStringLiteral("src/planted.h:5: Planted::_shown"),
                            QStringLiteral("src/planted.h:10: Planted::_onClicked"),
                            QStringLiteral("src/planted.h:12: Planted::_changed"),
                            QStringLiteral("src/planted.h:19: Part::_size"),
                            QStringLiteral("src/planted.h:23: Planted::_inherited"),
                            QStringLiteral("src/planted.h:25: Plain::_label"),
                            QStringLiteral("src/planted.h:28: Holder::_get"),
                            QStringLiteral("src/planted.h:31: Deep::_deep"),
                        }));
    }

    void noPublicMemberOfTheTreeLooksPrivate() {
        const QList<SourceFile> headers = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".h")});
        QVERIFY2(headers.size() > 100, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = publicUnderscoredMembers(headers);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstMemberNames)
#include "tst_member_names.moc"
