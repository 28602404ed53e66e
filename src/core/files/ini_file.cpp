#include "files/ini_file.h"

#include <QFileInfo>
#include <QSettings>

namespace IniFile {

namespace {

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

void appendHex(QByteArray &out, char16_t c, int width) {
    out += QByteArray::number(uint(c), 16).rightJustified(width, '0').toUpper();
}

// A key of the general section: letters, digits and "_-." as they are; "/" (a key of a group) as
// "\"; anything else as "%XX" or "%UXXXX", which is how QSettings reads a key back.
void appendKey(QByteArray &out, const QString &key) {
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
            c == u'.') {
            out += char(c);
        } else if (c == u'/') {
            out += '\\';
        } else if (c < 0x100) {
            out += '%';
            appendHex(out, c, 2);
        } else {
            out += "%U";
            appendHex(out, c, 4);
        }
    }
}

// A value, always in quotes: a comma, semicolon or equals sign in it then needs nothing more.
// A value that starts with "@" is written "@@...": QSettings reads "@" as the mark of a typed value.
void appendValue(QByteArray &out, const QString &value) {
    out += '"';
    if (value.startsWith(QLatin1Char('@')))
        out += '@';
    bool afterHexEscape = false;
    QString plain; // a run of characters written as they are, in UTF-8
    const auto endPlain = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        // "\x1" followed by "a" would read as "\x1a": a hex digit after a hex escape is escaped too.
        if (afterHexEscape && isHexDigit(c)) {
            out += "\\x";
            appendHex(out, c, 2);
            continue;
        }
        afterHexEscape = false;
        switch (c) {
        case u'\\':
            endPlain();
            out += "\\\\";
            break;
        case u'"':
            endPlain();
            out += "\\\"";
            break;
        case u'\n':
            endPlain();
            out += "\\n";
            break;
        case u'\r':
            endPlain();
            out += "\\r";
            break;
        case u'\t':
            endPlain();
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                endPlain();
                out += "\\x";
                appendHex(out, c, 2);
                afterHexEscape = true;
            } else {
                plain += qc;
            }
        }
    }
    endPlain();
    out += '"';
}

} // namespace

QMap<QString, QString> read(const QString &path) {
    QMap<QString, QString> values;
    if (!QFileInfo::exists(path))
        return values;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

QByteArray text(const QMap<QString, QString> &values) {
    QByteArray out;
    qsizetype size = 16;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        size += it.key().size() + it.value().size() * 3 / 2 + 8;
    out.reserve(size);
    out += "[General]\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        appendKey(out, it.key());
        out += '=';
        appendValue(out, it.value());
        out += '\n';
    }
    return out;
}

} // namespace IniFile
