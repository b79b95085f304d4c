#pragma once
// Opening a connection with the driver a ConnectionSpec names. Each raises
// db::DriverError when the database cannot be reached; error texts never
// contain the secrets of the connection description.

#include <memory>

#include "db/DataLink.h"
#include "db/Driver.h"

namespace db {

std::unique_ptr<Connection> connect(const ConnectionSpec& spec);

std::unique_ptr<Connection> connectSqlite(const ConnectionSpec& spec);
std::unique_ptr<Connection> connectPostgres(const ConnectionSpec& spec);
std::unique_ptr<Connection> connectOdbc(const ConnectionSpec& spec);

// The statement with "?" placeholders numbered "$1", "$2", ... Placeholders
// inside quoted literals, quoted names and comments are left alone.
// count receives the number of placeholders.
std::string numberPlaceholders(const std::string& sql, int& count);

}  // namespace db
