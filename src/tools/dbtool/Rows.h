#pragma once
// Reading the cells of the tool's own statements.

#include <string>

#include "db/Driver.h"

namespace dbtool {

// The first column of the first row as a number; 0 when there is none.
long long countOf(db::Connection& connection, const std::string& sql, const db::DbParams& params);
// The column of the current row; NULL reads as the empty text.
std::string cellText(const db::ResultSet& rows, const char* column);
// The column of the current row as a number; NULL or a text that is none reads as 0.
long long cellInteger(const db::ResultSet& rows, const char* column);

}  // namespace dbtool
