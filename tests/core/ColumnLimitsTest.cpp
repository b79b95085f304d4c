// The column limits of core/ColumnLimits.h against the shipped schema files:
// PostgreSQL's VARCHAR(n) and SQL Server's NVARCHAR(n) of every table the
// list names are exactly the list's, and SQLite keeps those columns as TEXT.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/ColumnLimits.h"

namespace {

std::string SchemaFile(const char* name) {
    std::ifstream in(std::filesystem::path(KORVANE_SOURCE_DIR) / "schema" / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Column name -> declared type of the CREATE TABLE of table, as written.
std::map<std::string, std::string> Columns(const std::string& schema, const std::string& table) {
    std::map<std::string, std::string> columns;
    const std::regex head("CREATE TABLE (IF NOT EXISTS )?" + table + " \\(");
    std::smatch found;
    if (!std::regex_search(schema, found, head))
        return columns;
    std::istringstream body(schema.substr(found.position(0) + found.length(0)));
    const std::regex line(R"(^\s*(\w+)\s+([A-Za-z]+(\(\d+(,\d+)?\))?))");
    for (std::string text; std::getline(body, text) && text.rfind(");", 0) != 0;) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            columns[m[1]] = m[2];
    }
    return columns;
}

// The limited columns of table in the list, as "name(n)".
std::set<std::string> Listed(std::string_view table) {
    std::set<std::string> out;
    for (const auto& limit : core::ColumnLimits())
        if (limit.table == table)
            out.insert(std::string(limit.column) + "(" + std::to_string(limit.maxChars) + ")");
    return out;
}

// The columns of table declared with a length in a type named like type.
std::set<std::string> Declared(const std::map<std::string, std::string>& columns,
                               const std::string& type) {
    std::set<std::string> out;
    const std::regex limited(type + R"(\((\d+)\))");
    for (const auto& [name, declared] : columns) {
        std::smatch m;
        if (std::regex_match(declared, m, limited))
            out.insert(name + "(" + m[1].str() + ")");
    }
    return out;
}

TEST(ColumnLimits, TheSchemaFilesDeclareExactlyTheListedLimits) {
    std::set<std::string_view> tables;
    for (const auto& limit : core::ColumnLimits()) tables.insert(limit.table);
    ASSERT_FALSE(tables.empty());
    const std::string postgres = SchemaFile("postgresql.sql");
    const std::string sqlServer = SchemaFile("sqlserver.sql");
    const std::string sqlite = SchemaFile("sqlite.sql");
    for (std::string_view table : tables) {
        SCOPED_TRACE(std::string(table));
        const std::string name(table);
        const auto pgColumns = Columns(postgres, name);
        ASSERT_FALSE(pgColumns.empty());
        EXPECT_EQ(Listed(table), Declared(pgColumns, "VARCHAR"));
        EXPECT_EQ(Listed(table), Declared(Columns(sqlServer, name), "NVARCHAR"));
        const auto liteColumns = Columns(sqlite, name);
        for (const auto& limit : core::ColumnLimits())
            if (limit.table == table) {
                auto it = liteColumns.find(std::string(limit.column));
                ASSERT_NE(liteColumns.end(), it) << limit.column;
                EXPECT_EQ("TEXT", it->second) << limit.column;
            }
    }
}

TEST(ColumnLimits, NamesCompareWithoutCase) {
    EXPECT_EQ(64u, core::MaxChars("backend_fennick_logistics", "ORDERID"));
    EXPECT_EQ(400u, core::MaxChars("backend_Fennick_Logistics", "Address"));
    EXPECT_EQ(0u, core::MaxChars("backend_Fennick_Logistics", "State"));
    EXPECT_EQ(0u, core::MaxChars("no_such_table", "OrderId"));
}

}  // namespace
