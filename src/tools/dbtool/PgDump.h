#pragma once
// A PostgreSQL backup is pg_dump's: the tool runs it with the connection of
// the data-link file, the password handed over in the environment rather
// than on a command line that any user of the machine can read.

#include <ostream>
#include <string>

#include "db/DataLink.h"

namespace dbtool {

// Writes pg_dump's custom-format archive of the database to file; without
// pg_dump on the PATH says what to run. Returns the exit status.
int pgDump(const db::ConnectionSpec& spec, const std::string& file, std::ostream& out,
           std::ostream& err);

}  // namespace dbtool
