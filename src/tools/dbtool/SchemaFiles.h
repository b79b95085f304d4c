#pragma once
// The schema files, embedded at build time.

namespace dbtool {

extern const char* const kSchema_sqlite;
extern const char* const kSchema_postgresql;
extern const char* const kSchema_sqlserver;

}  // namespace dbtool
