#pragma once

// The workspace difference engine: compares two sets of one workspace's business data table by
// table, by business content (names, dates, products, amounts) and never by record ids, and
// returns the difference report that the data comparison shows.
//
// Pure: it reads only its argument, keeps nothing between calls and writes nothing, so it may
// run on any thread (the comparison runs it through `runInBackground`).

#include "utils/background_work.h"
#include "utils/json_utils.h"

#include <QString>

// The text that the failure of a run over a non-finite number carries (an application-raised
// ApiError, shown as "Exception: " + this text).
extern const char *const kWorkspaceDiffNonFiniteMessage;

// Compares input["leftData"] with input["rightData"] (each a workspace data file, a snapshot of
// the same shape or a bare data section; anything that is not an object counts as empty) and
// returns the report: "leftLabel", "rightLabel", "generatedAt" (TimeText::localIso of `clock`),
// "summary" and the nine "tables", at most 300 entries listed per table.
//
// Malformed data never fails it, with one exception: a number that is not finite (a quantity
// "NaN") fails the whole run with ApiError::raisedByApplication, and no report. Once `cancel`
// is set the run stops with WorkCancelled, also without a report.
Json buildWorkspaceDiffReport(const Json &input, const Clock &clock = systemClock(),
                              const CancelFlag &cancel = CancelFlag());

// The canonical JSON text by which the engine decides that two values are equal: object keys
// in ascending UTF-16 code-unit order, every number rounded to six decimals (an integral
// result written as an integer: 2.0 -> 2, 0.1 + 0.2 -> 0.3), reals in the shortest form that
// reads back, no white space, and escapes only for the quotation mark, the backslash and
// control characters. A non-finite number fails as `buildWorkspaceDiffReport` does.
QString workspaceDiffCanonicalText(const Json &value);
