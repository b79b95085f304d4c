#pragma once
// The warehouses of backend_Fennick_Repertory, as the operator keeps them. No
// client command creates one (the client only changes the express addresses
// of a warehouse that exists), so a site made without the demo data names
// its warehouses here.

#include <optional>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace dbtool {

struct Warehouse {
    long long id = 0;
    std::string name;
    std::string expressAddress1;
    std::string expressAddress2;
    std::string expressAddress3;
    std::string expressPhone;
    std::string expressAddressInfo;
};

// What warehouse set changes: the name always, each other field only when
// given, so that naming a warehouse again keeps its addresses.
struct WarehouseChange {
    long long id = 0;
    std::string name;
    std::optional<std::string> expressAddress1;
    std::optional<std::string> expressAddress2;
    std::optional<std::string> expressAddress3;
    std::optional<std::string> expressPhone;
    std::optional<std::string> expressAddressInfo;
};

// The warehouse ids that have columns of their own in the daily stock
// snapshot, with those columns: the stock figures know no other warehouse.
struct SnapshotWarehouse {
    long long id;
    const char* column;
};
inline constexpr SnapshotWarehouse kSnapshotWarehouses[] = {
    {1, "RepertorySuZhou"}, {2, "RepertoryShangHai"}, {3, "RepertoryHuZhou"}};

// True when the row was added, false when an existing one was changed.
bool setWarehouse(db::Connection& connection, const WarehouseChange& change);
// By id.
std::vector<Warehouse> listWarehouses(db::Connection& connection);

}  // namespace dbtool
