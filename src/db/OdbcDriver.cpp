#include "db/Drivers.h"
namespace db {
std::unique_ptr<Connection> connectOdbc(const ConnectionSpec&) {
    throw DriverError{"ODBC driver not built. ", {}};
}
}  // namespace db
