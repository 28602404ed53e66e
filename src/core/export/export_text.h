#pragma once

// The text of a CSV or PDF export, written off the window's thread.
//
// When the user asks for an export, a screen takes what it loaded (rows, totals, filter labels,
// the user's name, its clock) as plain values and names the pure function that writes the text
// from them; the export service starts that function on the background pool and awaits the
// text with a progress dialog and "取消" when it takes long. The CSV text of a 10,000-row
// statement takes longer to write than many frames, so no screen hands over a finished text:
// this type is the only way into the service's CSV and PDF exports, and it has no way to write
// the text on the calling thread.
//
//   return ExportText::of(&CustomerRecords::exportText, input, _clock);
//
// The function is a plain function or a lambda without captures, so that everything it reads
// comes through the values; they are copied here (Qt's lists share their data safely across
// threads) and are never raw pointers, so nothing points back into a widget.

#include "utils/background_work.h"

#include <QFuture>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class ExportText {
public:
    template <typename Write, typename... Values>
    static ExportText of(Write write, Values... values) {
        static_assert(std::is_empty_v<Write> || std::is_function_v<std::remove_pointer_t<Write>>,
                      "an export text is written by a plain function or a lambda without captures");
        static_assert((!std::is_pointer_v<Values> && ...),
                      "an export text is written from values, never through a pointer into the screen");
        static_assert(std::is_same_v<std::invoke_result_t<Write &, const Values &...>, QString>,
                      "the function writes the text from the values");
        ExportText text;
        text._write = [write, values = std::make_tuple(std::move(values)...)] { return std::apply(write, values); };
        return text;
    }

    // Starts writing the text on the background pool and hands back its future; a failure of
    // the function is the future's. Every call writes anew.
    QFuture<QString> start() const;
    // Writes the text on the background pool and hands it over.
    QCoro::Task<QString> written() const;

private:
    ExportText() = default;

    std::function<QString()> _write;
};
