#include "assistant/answer_markdown_stream.h"

#include "utils/text/code_point_text.h"

#include <algorithm>

AnswerMarkdownStream::AnswerMarkdownStream(qsizetype maxChars, qsizetype maxPieceChars, qsizetype maxLines,
                                           qsizetype maxTableRows)
    : _maxChars(maxChars), _maxPieceChars(maxPieceChars), _maxLines(maxLines), _maxTableRows(maxTableRows) {
    _update();
}

void AnswerMarkdownStream::append(QStringView more) {
    if (_final || more.isEmpty()) {
        _unchangedPieces = _pieces.size();
        return;
    }
    // A batch of a fast stream can be far longer than all that is shown: what lies past the most
    // characters is taken only when the text before it does not end the showing (a last line of
    // spaces waits for what decides it), so a batch costs what is shown of it, not its length.
    const qsizetype room = 2 * std::max<qsizetype>(0, _maxChars - _codePoints) + 2;
    if (more.size() > room) {
        _append(more.first(room));
        if (!_final) {
            const qsizetype unchanged = _unchangedPieces;
            _append(more.sliced(room));
            _unchangedPieces = std::min(_unchangedPieces, unchanged);
        }
        return;
    }
    _append(more);
}

void AnswerMarkdownStream::_append(QStringView more) {
    if (_final) {
        _unchangedPieces = _pieces.size();
        return;
    }
    const qsizetype from = _text.size();
    _text += more;
    for (qsizetype i = from; i < _text.size(); ++i)
        _codePoints += _text.at(i).isLowSurrogate() && i > 0 && _text.at(i - 1).isHighSurrogate() ? 0 : 1;
    _scanLines(from);
    _update();
}

// The line and table-row bounds as `LayoutText::boundedMarkdown` applies them, over the units
// from `from` on.
void AnswerMarkdownStream::_scanLines(qsizetype from) {
    for (qsizetype i = from; i < _text.size(); ++i) {
        if (!_lineSeen) {
            _lineSeen = true;
            if (_line >= _maxLines)
                return _cutLines(_lineStart);
        }
        const QChar c = _text.at(i);
        if (!_lineDecided && c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            _lineDecided = true;
            _lineIsRow = c == QLatin1Char('|');
            _lineBars = 0;
        }
        // A row's weight grows with its bars, so a row can pass the bound at any bar of it.
        if (_lineIsRow && c == QLatin1Char('|') &&
            _tableRows + LayoutText::markdownTableRowWeight(++_lineBars) > _maxTableRows)
            return _cutLines(_lineStart);
        if (c == QLatin1Char('\n')) {
            if (_lineIsRow)
                _tableRows += LayoutText::markdownTableRowWeight(_lineBars);
            ++_line;
            _lineStart = i + 1;
            _lineSeen = false;
            _lineDecided = false;
            _lineIsRow = false;
        }
    }
}

void AnswerMarkdownStream::_cutLines(qsizetype lineStart) {
    // What follows `lineStart` is left out; the line break before it stays.
    _text.truncate(lineStart);
    _text += QStringLiteral("\n…");
    _codePoints = codePointCount(_text);
    _final = true;
}

void AnswerMarkdownStream::_update() {
    // The units that stay however the answer grows: all but a last line that a "|" would make a
    // table row past the bound, and cut off: one of spaces so far, or a table row whose bars so
    // far keep it within the bound.
    const bool lastLineOpen = (_lineSeen && !_lineDecided) || _lineIsRow;
    qsizetype stable = _final || !lastLineOpen ? _text.size() : _lineStart;
    QString cutText;
    const QString *shown = &_text;
    if (_codePoints > _maxChars) {
        const qsizetype cut = codePointPrefix(_text, _maxChars).size();
        if (cut <= stable) {
            _text.truncate(cut);
            _text += QStringLiteral("…");
            _final = true;
        } else {
            // The cut falls in a last line of spaces: worked out again until that line is decided.
            cutText = _text.left(cut) + QStringLiteral("…");
            shown = &cutText;
        }
    }
    if (_final)
        stable = _text.size();
    const QString &broken = _runs.update(*shown, stable);
    const qsizetype brokenStable = _final ? broken.size() : _runs.stableLength();

    const MarkdownSplit split = splitMarkdownForDisplayFrom(broken, _maxPieceChars, _restart, brokenStable);
    const QList<MarkdownSegment> before = _pieces.mid(_settledPieces);
    _pieces.resize(_settledPieces);
    _pieces.append(split.pieces);
    _unchangedPieces = _settledPieces;
    while (_unchangedPieces < _pieces.size() && _unchangedPieces - _settledPieces < before.size() &&
           _pieces[_unchangedPieces] == before[_unchangedPieces - _settledPieces])
        ++_unchangedPieces;
    if (split.restart) {
        _settledPieces += split.piecesBeforeRestart;
        _restart = *split.restart;
    }
}
