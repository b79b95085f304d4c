#include "Warehouses.h"

#include "Rows.h"

namespace dbtool {
namespace {

// The columns besides the id and the name, with the field of each.
struct Column {
    // The name is pasted into the SQL text, so it must be a constant from the table below and not
    // input.
    const char* name;
    std::optional<std::string> WarehouseChange::*change;
    std::string Warehouse::*value;
};
const Column kColumns[] = {
    {"ExpressAddress_1", &WarehouseChange::expressAddress1, &Warehouse::expressAddress1},
    {"ExpressAddress_2", &WarehouseChange::expressAddress2, &Warehouse::expressAddress2},
    {"ExpressAddress_3", &WarehouseChange::expressAddress3, &Warehouse::expressAddress3},
    {"ExpressPhone", &WarehouseChange::expressPhone, &Warehouse::expressPhone},
    {"ExpressAddressInfo", &WarehouseChange::expressAddressInfo, &Warehouse::expressAddressInfo},
};

}  // namespace

bool setWarehouse(db::Connection& connection, const WarehouseChange& change) {
    if (countOf(connection, "SELECT COUNT(*) FROM backend_Fennick_Repertory WHERE RepertoryID = ?",
                {change.id}) != 0) {
        std::string sql = "UPDATE backend_Fennick_Repertory SET RepertoryName = ?";
        db::DbParams params{change.name};
        for (const Column& column : kColumns) {
            if (const auto& value = change.*column.change) {
                sql += std::string(", ") + column.name + " = ?";
                params.emplace_back(*value);
            }
        }
        params.emplace_back(change.id);
        connection.execute(sql + " WHERE RepertoryID = ?", params);
        return false;
    }
    // A new warehouse gets empty texts where nothing was given: the client
    // shows and sends them back as such.
    std::string sql = "INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName";
    std::string marks = "?, ?";
    db::DbParams params{change.id, change.name};
    for (const Column& column : kColumns) {
        sql += std::string(", ") + column.name;
        marks += ", ?";
        params.emplace_back((change.*column.change).value_or(std::string()));
    }
    connection.execute(sql + ") VALUES (" + marks + ")", params);
    return true;
}

std::vector<Warehouse> listWarehouses(db::Connection& connection) {
    std::string sql = "SELECT RepertoryID, RepertoryName";
    for (const Column& column : kColumns) sql += std::string(", ") + column.name;
    auto result =
        connection.execute(sql + " FROM backend_Fennick_Repertory ORDER BY RepertoryID", {});
    std::vector<Warehouse> warehouses;
    for (auto& rows = *result.rows; !rows.eof(); rows.next()) {
        Warehouse warehouse;
        warehouse.id = cellInteger(rows, "RepertoryID");
        warehouse.name = cellText(rows, "RepertoryName");
        // The member pointer puts each cell into its own field, so a new entry in kColumns is
        // listed without a change here.
        for (const Column& column : kColumns) warehouse.*column.value = cellText(rows, column.name);
        warehouses.push_back(std::move(warehouse));
    }
    return warehouses;
}

}  // namespace dbtool
