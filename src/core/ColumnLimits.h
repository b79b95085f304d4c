#pragma once
// The longest text each limited column of the schema takes, counted in
// characters (Unicode code points): PostgreSQL's VARCHAR(n) and SQL Server's
// NVARCHAR(n) in schema/*.sql, which a test holds equal to this table.
// SQLite stores a text of any length, PostgreSQL refuses a longer one and SQL
// Server may cut it; handlers that store outside texts check them here first,
// so that a batch is refused alike on every database before any of it is
// written.
//
// Immutable; safe from any thread.

#include <cstddef>
#include <span>
#include <string_view>

namespace core {

struct ColumnLimit {
    std::string_view table;
    std::string_view column;
    std::size_t maxChars;
};

std::span<const ColumnLimit> ColumnLimits();

// The limit of table.column, names compared without case as the databases
// compare them; 0 for a column without one.
std::size_t MaxChars(std::string_view table, std::string_view column);

}  // namespace core
