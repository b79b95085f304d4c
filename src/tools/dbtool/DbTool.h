#pragma once
// korvane-dbtool: creates the tables of the database a data-link file names
// and, on request, the demo data that makes a new installation usable.

#include <ostream>
#include <string>

#include "db/Driver.h"

namespace dbtool {

struct InitOptions {
    std::string dataLinkFile;
    bool demo = false;
};

// Applies the schema (and the demo data); reports to out, failures to err.
// Returns the process exit status.
int init(const InitOptions& options, std::ostream& out, std::ostream& err);

// The schema text for the dialect of an open connection.
const char* schemaFor(const db::Dialect& dialect);

// Inserts the demo data unless the user table already has rows; prints the
// generated passwords once. False when it did nothing.
bool addDemoData(db::Connection& connection, std::ostream& out);

// A random password of letters and digits.
std::string randomPassword(std::size_t length);

}  // namespace dbtool
