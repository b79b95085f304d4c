#pragma once
// The tables of the schema and their columns, read from the schema files the
// tool carries: the only names the tool's own statements put into SQL text.

#include <string>
#include <vector>

namespace dbtool {

struct SchemaColumn {
    enum class Kind { Text, Integer, Decimal, DateTime };
    std::string name;
    Kind kind = Kind::Text;
    bool key = false;       // the table's primary key
    bool identity = false;  // assigned by the database on insert
};

struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;
    // The primary key column, or null for a table without one.
    const SchemaColumn* key() const;
};

// In the order the schema creates them. Names, keys and number columns as
// the SQLite schema has them, date-time columns as the PostgreSQL one types
// them (SQLite keeps them as text).
const std::vector<SchemaTable>& schemaTableList();

}  // namespace dbtool
