#include "export/csv_writer.h"

namespace CsvWriter {

QString quoteField(const QString &field) {
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') ||
                             field.contains(u'\n');
    if (!needsQuotes)
        return field;
    QString quoted = field;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString writeLine(const QStringList &fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted.append(quoteField(field));
    return quoted.join(u',');
}

QString write(const QList<QStringList> &lines) {
    QStringList written;
    written.reserve(lines.size());
    for (const QStringList &line : lines)
        written.append(writeLine(line));
    return written.join(QStringLiteral("\r\n"));
}

} // namespace CsvWriter
