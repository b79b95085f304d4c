#include "db/Drivers.h"
namespace db {
std::unique_ptr<Connection> connectPostgres(const ConnectionSpec&) {
    throw DriverError{"PostgreSQL driver not built. ", {}};
}
std::string numberPlaceholders(const std::string& sql, int& count) {
    count = 0;
    return sql;
}
}  // namespace db
