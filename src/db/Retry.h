#pragma once
// When a failed statement may be run a second time on a new connection.
// A retry must never apply a change twice: a statement whose outcome is
// unknown runs again only when it only reads.

#include <string_view>

#include "db/Driver.h"

namespace db {

// False only for a statement that reads: its first word is SELECT or VALUES
// (blanks, comments and opening parentheses before it are skipped). Anything
// else counts as a change.
bool changesData(std::string_view sql);

// A statement error: never (it would fail again, and a reconnect fixes
// nothing). Not sent: always. Lost under way: only a read.
bool mayRunAgain(Failure failure, std::string_view sql);

}  // namespace db
