#pragma once
// Dates that requests send. Each one reaches its statement in the canonical
// form of mox::canonicalDateTime ("YYYY-MM-DD HH:MM:SS"), so the databases
// compare the same instants the same way; a text that is not a date is
// refused with BadDateText before any statement runs.

#include <initializer_list>
#include <string>

#include "db/Ado.h"
#include "mox/String.h"

namespace core {

// "日期格式错误[text]": the answer to a date text that is not a date.
mox::String_T BadDateText(const mox::String_T& text);

// The canonical form of a date or date-time text; false (errorText
// BadDateText) when it is not one.
bool CanonicalDate(const mox::String_T& text, mox::String_T& canonical, mox::String_T& errorText);

// The date filter of a listing command. It applies only when both start and
// end are non-empty: then " AND <column> >= ? AND <column> < ?" is appended
// to sql, bound to the canonical start and to the 00:00:00 after the end
// day, so the end day is included whole. False (errorText BadDateText,
// nothing appended) when either text is not a date. lowerOperator is ">="
// or, for a start that is itself excluded, ">".
bool AppendDateRange(std::string& sql, db::DbParams& params, const char* column,
                     const mox::String_T& start, const mox::String_T& end, mox::String_T& errorText,
                     const char* lowerOperator = ">=");

// Whether every non-empty text of texts is a date, also where the range it
// belongs to does not apply; false (errorText BadDateText of the first that
// is not) otherwise.
bool DatesReadable(std::initializer_list<const mox::String_T*> texts, mox::String_T& errorText);

}  // namespace core
