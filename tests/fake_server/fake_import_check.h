#pragma once

// The business server's check of an import's "data" before it replaces anything: every row of
// every table is an object of the right field types (numbers finite and within the books'
// bound, record days "yyyy-MM-dd" with an optional time, names non-blank texts), party and
// product names are unique, and ids and references are integers that name rows of the file.
// A refusal is 400 VALIDATION_ERROR naming the table, the row and the field.

#include "fake_business_server.h"

#include <optional>

namespace FakeImportCheck {

std::optional<FakeReply> refusal(const FakeJson &data);

} // namespace FakeImportCheck
