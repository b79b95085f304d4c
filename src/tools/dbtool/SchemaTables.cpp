/*
 * Derives the list of tables and columns from the embedded schema texts by matching their lines
 * with regular expressions. The SQLite text gives the tables, their order, the keys and the number
 * columns; a second pass over the PostgreSQL text marks the date-time columns. The result is built
 * once and shared. The parsing depends on the layout of the schema files, so a change of their
 * format must be matched here.
 */
#include "SchemaTables.h"

#include <regex>
#include <set>
#include <sstream>

#include "SchemaFiles.h"
#include "db/DataLink.h"

namespace dbtool {
namespace {

// "CREATE TABLE [IF NOT EXISTS] name (" up to the ");" that closes it; each
// column line inside "    Name TYPE rest".
template <typename OnColumn>
void forEachColumn(const std::string& schema, OnColumn onColumn) {
    // An optional dbo. prefix is skipped, so the captured name is the plain one.
    static const std::regex create(R"(CREATE TABLE (?:IF NOT EXISTS )?(?:dbo\.)?(\w+) \()");
    static const std::regex column(R"(^\s+(\w+)\s+(\w+)(.*)$)");
    std::sregex_iterator it(schema.begin(), schema.end(), create), end;
    for (; it != end; ++it) {
        const std::string table = (*it)[1];
        const std::size_t bodyStart = static_cast<std::size_t>(it->position() + it->length());
        // The closing line must start with ");" at its first column; a parenthesis within a column
        // line does not end the body.
        const std::size_t bodyEnd = schema.find("\n);", bodyStart);
        std::istringstream body(schema.substr(bodyStart, bodyEnd - bodyStart));
        for (std::string line; std::getline(body, line);) {
            std::smatch m;
            if (std::regex_match(line, m, column))
                onColumn(table, m[1].str(), m[2].str(), m[3].str());
        }
    }
}

std::vector<SchemaTable> readSchema() {
    std::vector<SchemaTable> tables;
    forEachColumn(kSchema_sqlite, [&](const std::string& table, const std::string& name,
                                      const std::string& type, const std::string& rest) {
        // Columns arrive table by table, so a name other than the last one starts a new table. A
        // table without a matching column line gets no entry.
        if (tables.empty() || tables.back().name != table)
            tables.push_back({table, {}});
        // The kind stays Text for a type other than the two tested below.
        SchemaColumn column{name};
        if (type == "INTEGER")
            column.kind = SchemaColumn::Kind::Integer;
        else if (type == "NUMERIC")
            column.kind = SchemaColumn::Kind::Decimal;
        column.key = rest.find("PRIMARY KEY") != std::string::npos;
        column.identity = rest.find("AUTOINCREMENT") != std::string::npos;
        tables.back().columns.push_back(column);
    });
    std::set<std::pair<std::string, std::string>, std::less<>> dateTimes;
    forEachColumn(kSchema_postgresql, [&](const std::string& table, const std::string& name,
                                          const std::string& type, const std::string&) {
        if (type == "TIMESTAMP")
            dateTimes.insert({table, name});
    });
    // Runs last, so DateTime replaces the kind from the SQLite text. Table and column names must
    // be spelled alike in both texts, case included; a column found only in the PostgreSQL one is
    // ignored.
    for (SchemaTable& table : tables)
        for (SchemaColumn& column : table.columns)
            if (dateTimes.count({table.name, column.name}))
                column.kind = SchemaColumn::Kind::DateTime;
    return tables;
}

}  // namespace

// The pointer leads into columns and holds as long as that vector is unchanged.
const SchemaColumn* SchemaTable::key() const {
    for (const SchemaColumn& column : columns)
        if (column.key)
            return &column;
    return nullptr;
}

const std::vector<SchemaTable>& schemaTableList() {
    static const std::vector<SchemaTable> tables = readSchema();
    return tables;
}

}  // namespace dbtool
