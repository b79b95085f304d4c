#pragma once
// How a connection reaches its database, for a person: "SQLite",
// "PostgreSQL (libpq)", "ODBC: PostgreSQL Unicode" (the ODBC driver named by
// the connection string), "ODBC: DSN fennick" when a data source name stands
// for it. Never a secret of the connection.

#include <string>

#include "db/DataLink.h"

namespace db {

std::string driverText(const ConnectionSpec& spec);

}  // namespace db
