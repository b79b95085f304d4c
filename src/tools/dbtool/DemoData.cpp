// Demo data: a small shop that works end to end on a new installation: the
// HaiXin product codes map to set meals of real items in stock in the
// warehouses of the two users, so the examples of the documentation import,
// print-lock and ship orders. Users get fresh random passwords.

#include <sstream>
#include <vector>

#include "DbTool.h"
#include "db/Dialect.h"

namespace dbtool {
namespace {

using db::DbParams;

struct Insert {
    const char* sql;
    DbParams params;
};

const char* const kWarehouse =
    "INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName, ExpressAddress_1, "
    "ExpressAddress_2, ExpressAddress_3, ExpressPhone, ExpressAddressInfo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
const char* const kShipper =
    "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES (?, ?, ?)";
const char* const kItem =
    "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, "
    "shipper_body, price, sku) VALUES (?, ?, ?, ?, ?, ?, ?)";
const char* const kSetMeal =
    "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, trade_type, Valid, item_1, "
    "item_2, item_3, price, item_1_num, item_2_num, item_3_num, sku) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kHaiXin =
    "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body, Valid) "
    "VALUES (?, ?, ?)";
const char* const kTaobao =
    "INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body, Valid) VALUES (?, ?, ?)";

const std::vector<Insert>& masterData() {
    static const std::vector<Insert> rows = {
        {kWarehouse,
         {1LL, "苏州仓", "江苏省苏州市", "工业园区星湖街 1 号", "", "0512-00000001", "苏州仓库"}},
        {kWarehouse,
         {2LL, "上海仓", "上海市", "浦东新区张江路 2 号", "", "021-00000002", "上海仓库"}},
        {kWarehouse,
         {3LL, "湖州仓", "浙江省湖州市", "吴兴区人民路 3 号", "", "0572-00000003", "湖州仓库"}},
        {kShipper, {"haixin", "海信", 1LL}},
        {kShipper, {"jiajia", "佳佳", 1LL}},
        {kShipper, {"taobao", "淘宝", 1LL}},
        {kItem, {"fnk_tea", "茶叶礼盒", "real", "haixin", "海信", 59LL, "SKU-TEA"}},
        {kItem, {"fnk_cup", "保温杯", "real", "haixin", "海信", 39LL, "SKU-CUP"}},
        {kItem, {"fnk_towel", "毛巾", "real", "jiajia", "佳佳", 9LL, "SKU-TOWEL"}},
        {kItem, {"fnk_card", "贺卡", "virtual", "haixin", "海信", 0LL, "SKU-CARD"}},
        {kItem, {"fnk_warranty", "延保服务", "virtual", "taobao", "淘宝", 0LL, "SKU-WARRANTY"}},
        // Real items only: the stock check before printing finds no stock of
        // a virtual item, so an order naming one could never be printed.
        {kSetMeal,
         {"fnk_tea_set", "茶叶套装", "normal", 1LL, "fnk_tea", "fnk_cup", "", "98", "1", "1", "1",
          "SET-TEA"}},
        {kSetMeal,
         {"fnk_cup_single", "保温杯单品", "normal", 1LL, "fnk_cup", "", "", "39", "1", "1", "1",
          "SET-CUP"}},
        {kSetMeal,
         {"fnk_wuliaobufa", "物料补发", "reissue", 1LL, "", "", "", "0", "1", "1", "1",
          "SET-REISSUE"}},
        {kHaiXin, {"HX-TEA-001", "茶叶套装", 1LL}},
        {kHaiXin, {"HX-CUP-002", "保温杯单品", 1LL}},
        {kTaobao, {"红茶礼盒", "茶叶礼盒", 1LL}},
        {kTaobao, {"黑色保温杯", "保温杯", 1LL}},
    };
    return rows;
}

struct DemoUser {
    long long id;
    const char* account;
    long long authority;
    long long warehouse;
};

const DemoUser kUsers[] = {
    {1, "admin", 3, 1},
    {2, "staff", 1, 2},
};

bool insertDemoData(db::Connection& connection, std::ostream& out) {
    auto existing =
        connection.execute("SELECT COUNT(*) AS n FROM backend_MemberManagement_ToolUser", {});
    if (!existing.rows->eof() && existing.rows->text(existing.rows->column("n")) != "0")
        return false;

    for (const auto& row : masterData()) connection.execute(row.sql, row.params);

    // The baseline snapshot: every real item in the three snapshot warehouses.
    const auto& dialect = connection.dialect();
    const std::string snapshot =
        "INSERT INTO backend_Fennick_RepertorySave (SaveTime, Remark, RepertoryShangHai, "
        "RepertorySuZhou, RepertoryHuZhou, RepertoryTotal, ItemName) VALUES (" +
        dialect.now() + ", ?, ?, ?, ?, ?, ?)";
    struct Stock {
        const char* item;
        long long shangHai, suZhou, huZhou;
    };
    const Stock stock[] = {
        {"fnk_tea", 50, 100, 30}, {"fnk_cup", 40, 80, 20}, {"fnk_towel", 200, 300, 100}};
    for (const auto& s : stock)
        connection.execute(snapshot, {"", s.shangHai, s.suZhou, s.huZhou,
                                      s.shangHai + s.suZhou + s.huZhou, s.item});

    // The same path as korvane-dbtool user add: the passwords are stored
    // as their hashes only.
    std::vector<std::string> passwords;
    for (const auto& user : kUsers) {
        passwords.push_back(randomPassword(12));
        addUser(connection, {user.id, user.account, user.authority, user.warehouse, {}},
                passwords.back());
    }
    out << "demo data added: 3 warehouses, 3 shippers, 5 items, 3 set meals, 4 mappings, "
           "one stock snapshot, 2 users\n";
    for (std::size_t i = 0; i < passwords.size(); ++i)
        out << "user " << kUsers[i].account << " (authority " << kUsers[i].authority
            << ") password: " << passwords[i] << "\n";
    out << "the passwords are shown only this once\n";
    return true;
}

}  // namespace

bool addDemoData(db::Connection& connection, std::ostream& out) {
    // All or nothing: a half-filled demo would make the next run skip it.
    connection.executeScript("BEGIN TRANSACTION");
    try {
        std::ostringstream report;  // the passwords count only once committed
        if (!insertDemoData(connection, report)) {
            connection.executeScript("ROLLBACK");
            return false;
        }
        connection.executeScript("COMMIT");
        out << report.str();
        return true;
    } catch (...) {
        try {
            connection.executeScript("ROLLBACK");
        } catch (const db::DriverError&) {
        }
        throw;
    }
}

}  // namespace dbtool
