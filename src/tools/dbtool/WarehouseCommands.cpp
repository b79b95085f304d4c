// The warehouse commands of korvane-dbtool, and what init says of them.

#include "DbTool.h"

namespace dbtool {
namespace {

// The pointer leads into the constant table, so it stays valid for the whole run. A null result
// means that the id has no snapshot column.
const SnapshotWarehouse* snapshotWarehouse(long long id) {
    for (const SnapshotWarehouse& known : kSnapshotWarehouses)
        if (known.id == id)
            return &known;
    return nullptr;
}

}  // namespace

// Names the warehouses the stock figures know, then reads the table once and prints a ready-made
// command for each of them that still lacks a name.
void reportSnapshotWarehouses(db::Connection& connection, const std::string& dataLinkFile,
                              std::ostream& out) {
    out << "the stock figures know the warehouses";
    for (const SnapshotWarehouse& known : kSnapshotWarehouses)
        out << " " << known.id << " (" << known.column << ")";
    out << "; each needs a name\n";
    const std::vector<Warehouse> warehouses = listWarehouses(connection);
    for (const SnapshotWarehouse& known : kSnapshotWarehouses) {
        bool named = false;
        // A row counts only when its name is filled in: with the rows 1 "A" and 2 "" the report
        // asks for names for 2 and 3.
        for (const Warehouse& warehouse : warehouses)
            named = named || (warehouse.id == known.id && !warehouse.name.empty());
        if (!named)
            out << "warehouse " << known.id
                << " has no name yet: korvane-dbtool warehouse set --udl " << dataLinkFile
                << " --id " << known.id << " --name NAME\n";
    }
}

// The id and the name are checked before the database is opened, so a refused request ends with
// code 2 and changes nothing.
int warehouseSet(const WarehouseOptions& options, std::ostream& out, std::ostream& err) {
    const WarehouseChange& change = options.change;
    // 0 is what a user without a warehouse has; the server keeps ids in 32 bits.
    if (change.id < 1 || change.id > 2147483647) {
        err << "korvane-dbtool: a warehouse id is a whole number from 1 to 2147483647\n";
        return 2;
    }
    if (change.name.empty()) {
        err << "korvane-dbtool: the warehouse name must not be empty\n";
        return 2;
    }
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        const bool added = setWarehouse(connection, change);
        out << "warehouse " << change.id << " " << (added ? "added" : "changed") << " ("
            << change.name << ")\n";
        // This is a notice, not a failure: id 4, for example, is stored and the command still
        // returns 0, but the operator learns why its stock figures stay at 0.
        if (!snapshotWarehouse(change.id))
            out << "warehouse " << change.id
                << " has no column in the daily stock snapshot: the stock figures show 0 for it\n";
        return 0;
    });
}

// The fields follow the order of the header line, tab-separated, with one line for each warehouse
// by ascending id. An empty table gives the header alone.
int warehouseList(const WarehouseOptions& options, std::ostream& out, std::ostream& err) {
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        out << "id\tname\texpress_address_1\texpress_address_2\texpress_address_3\t"
               "express_phone\texpress_address_info\n";
        for (const Warehouse& w : listWarehouses(connection))
            out << w.id << "\t" << w.name << "\t" << w.expressAddress1 << "\t" << w.expressAddress2
                << "\t" << w.expressAddress3 << "\t" << w.expressPhone << "\t"
                << w.expressAddressInfo << "\n";
        return 0;
    });
}

}  // namespace dbtool
