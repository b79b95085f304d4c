// korvane-dbtool init --demo on a fresh SQLite file and on PostgreSQL, then
// every table read back with the columns the handlers use.

#include <unistd.h>

#include <cstdio>
#include <regex>

#include "../db/DbTestSupport.h"
#include "db/Ado.h"
#include "db/Dialect.h"
#include "mox/Utility.h"

namespace {

using dbtest::TempDir;

struct ToolRun {
    int status;
    std::string output;
};

ToolRun dbtool(const std::string& arguments) {
    std::string command =
        std::string(KORVANE_BINARY_DIR) + "/src/tools/dbtool/korvane-dbtool " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
    run.status = pclose(pipe);
    return run;
}

// The tables and the columns that the handlers read or write.
const std::pair<const char*, const char*> kTables[] = {
    {"backend_MemberManagement_ToolUser", "Account, Password, Userid, Authority, Repertory"},
    {"user_malls_itemlist_tab",
     "item_name, item_body, item_type, shipper, shipper_body, price, sku"},
    {"user_malls_tradelist_tab",
     "trade_name, trade_body, trade_type, Valid, item_1, item_2, item_3, price, item_1_num, "
     "item_2_num, item_3_num, sku"},
    {"backend_Fennick_Shipper", "shipper, shipper_body, Able"},
    {"backend_Fennick_Repertory",
     "RepertoryID, RepertoryName, ExpressAddress_1, ExpressAddress_2, ExpressAddress_3, "
     "ExpressPhone, ExpressAddressInfo"},
    {"backend_Fennick_TaobaoMappingTab", "Taobao_Body, Item_Body"},
    {"backend_Fennick_HaiXinMappingTab", "HaiXinTrade_Body, Trade_Body"},
    {"backend_Fennick_TaobaoOrder",
     "id, AddDate, OrderId, Trade_Body, Amount, CusName, Phone, Address, shipper, item_name_1, "
     "item_name_2, item_name_3, item_name_4, item_name_5, State, RepertoryID, ColorType"},
    {"backend_Fennick_TaobaoReturnOrder",
     "id, AddDate, OrderId, Trade_Body, Amount, CusName, Phone, Address, shipper, item_name_1, "
     "item_name_5, State, RepertoryID, ColorType"},
    {"backend_Fennick_Logistics",
     "SendNumber, OrderId, Type, State, shipper, RealName, Phone, Address, province, city, "
     "county, item_name_1, item_name_2, item_name_3, price, Num, CreateDate, FinallyPrintTime, "
     "ExpressCompany, ExpressNum, RepertoryID, UserAccount"},
    {"backend_Fennick_StockAdd", "AddDate, item_name, Cost, Number, DesSource, RepertoryID"},
    {"backend_Fennick_StockExpend", "ExpendDate, item_name, ExpendNum, Describle, RepertoryID"},
    {"backend_Fennick_RepertorySave",
     "SaveTime, ItemName, RepertorySuZhou, RepertoryShangHai, RepertoryHuZhou, RepertoryTotal"},
    {"backend_Fennick_Reissue",
     "AddDate, Reason, SendNumber, CusName, Phone, shipper, item_name_1, item_name_2, "
     "item_name_3, NewSendNumber"},
    {"backend_Fennick_ReturnGoods",
     "AddDate, Reason, SendNumber, CusName, Phone, shipper, item_name_1, item_name_2, "
     "item_name_3, RepertoryID"},
    {"backend_Fennick_Reprint",
     "AddDate, SendNumber, RealName, Address, Phone, shipper, item_name_1, item_name_2, "
     "item_name_3, ReprintSendNumber"},
    {"user_mail_tab", "ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time"},
    {"MSG_SENDGOODS", "ID, IsOpen, Type, Title, Context, CreateTime"},
};

std::vector<std::string> values(mox::AdoDatabase& db, const std::string& sql, const char* column,
                                const mox::DbParams& params = {}) {
    mox::AdoRecordset rs;
    db.execute(sql, rs, params);
    std::vector<std::string> out;
    while (!rs.isEof()) {
        mox::String_T v;
        if (!rs.isNilFieldValue(column))
            rs.getFieldValue(column, v);
        out.push_back(v);
        rs.moveNext();
    }
    rs.close();
    return out;
}

// Runs init --demo twice against the database of udl and checks the result.
void checkDemoDatabase(const std::string& udl, const std::string& initString) {
    ToolRun first = dbtool("init --udl " + udl + " --demo");
    ASSERT_EQ(0, first.status) << first.output;
    std::smatch m;
    std::string out = first.output;
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("user admin \\(authority 3\\) password: (\\w+)")))
        << out;
    std::string adminPassword = m[1];
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("user staff \\(authority 1\\) password: (\\w+)")))
        << out;
    std::string staffPassword = m[1];
    EXPECT_GE(adminPassword.size(), 12u);
    EXPECT_NE(adminPassword, staffPassword);

    ToolRun second = dbtool("init --udl " + udl + " --demo");
    EXPECT_EQ(0, second.status) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("demo data not added")) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("password:"));

    mox::AdoDatabase db(mox::currentThreadId());
    ASSERT_TRUE(db.open(initString));
    const auto& d = db.dialect();
    for (const auto& [table, columns] : kTables) {
        std::string name = table == std::string("MSG_SENDGOODS") ? d.table("dbo", table) : table;
        std::string first(columns, std::string(columns).find(','));
        EXPECT_NO_THROW(
            values(db, std::string("SELECT ") + columns + " FROM " + name, first.c_str()));
    }

    // The login's own statement finds the users with the printed passwords only.
    const std::string login =
        "SELECT * FROM backend_MemberManagement_ToolUser WHERE Account = ? AND Password = ?";
    EXPECT_EQ(std::vector<std::string>{"3"},
              values(db, login, "Authority", {"admin", adminPassword}));
    EXPECT_EQ(std::vector<std::string>{"1"},
              values(db, login, "Authority", {"staff", staffPassword}));
    EXPECT_TRUE(values(db, login, "Authority", {"admin", staffPassword}).empty());

    EXPECT_EQ(std::vector<std::string>({"1", "2", "3"}),
              values(db, "SELECT RepertoryID FROM backend_Fennick_Repertory ORDER BY RepertoryID",
                     "RepertoryID"));
    EXPECT_EQ(
        std::vector<std::string>({"haixin", "jiajia", "taobao"}),
        values(db, "SELECT shipper FROM backend_Fennick_Shipper ORDER BY shipper", "shipper"));
    EXPECT_EQ(std::vector<std::string>{"物料补发"},
              values(db, "SELECT trade_body FROM user_malls_tradelist_tab WHERE trade_name = ?",
                     "trade_body", {"fnk_wuliaobufa"}));
    EXPECT_EQ(
        std::vector<std::string>({"real", "virtual"}),
        values(db, "SELECT DISTINCT item_type FROM user_malls_itemlist_tab ORDER BY item_type",
               "item_type"));
    EXPECT_FALSE(values(db, "SELECT Trade_Body FROM backend_Fennick_HaiXinMappingTab", "Trade_Body")
                     .empty());
    EXPECT_FALSE(
        values(db, "SELECT Item_Body FROM backend_Fennick_TaobaoMappingTab", "Item_Body").empty());
    auto saved = values(db, "SELECT SaveTime FROM backend_Fennick_RepertorySave", "SaveTime");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(19u, saved[0].size()) << saved[0];

    // The database assigns notice ids and stamps CreateTime.
    std::string notices = d.table("dbo", "MSG_SENDGOODS");
    mox::AdoRecordset rs;
    db.execute("INSERT INTO " + notices + " (IsOpen, Type, Title, Context) VALUES (?, ?, ?, ?)", rs,
               {1LL, "SENDGOODS", "发货通知", "first"});
    db.execute("INSERT INTO " + notices + " (IsOpen, Type, Title, Context) VALUES (?, ?, ?, ?)", rs,
               {0LL, "SENDGOODS", "发货通知", "second"});
    EXPECT_EQ(std::vector<std::string>({"1", "2"}),
              values(db, "SELECT ID FROM " + notices + " ORDER BY ID", "ID"));
    auto stamps = values(db, "SELECT CreateTime FROM " + notices, "CreateTime");
    ASSERT_EQ(2u, stamps.size());
    EXPECT_EQ(19u, stamps[0].size()) << stamps[0];
}

TEST(DbTool, InitDemoOnAFreshSqliteFile) {
    TempDir dir;
    dbtest::writeFile(dir.file("Ostrel.udl"),
                      dbtest::utf16leDataLink("Provider=SQLite;Data Source=korvane.db"));
    checkDemoDatabase(dir.file("Ostrel.udl"),
                      "Provider=SQLite;Data Source=" + dir.file("korvane.db"));
}

TEST(DbTool, UnusableDataLinkFileFails) {
    TempDir dir;
    ToolRun missing = dbtool("init --udl " + dir.file("none.udl"));
    EXPECT_NE(0, missing.status);
    EXPECT_NE(std::string::npos, missing.output.find("cannot read data-link file"))
        << missing.output;

    dbtest::writeFile(
        dir.file("pg.udl"),
        "[oledb]\nProvider=PostgreSQL;Data Source=127.0.0.1:1;User ID=u;Password=Hidden123\n");
    ToolRun refused = dbtool("init --udl " + dir.file("pg.udl"));
    EXPECT_NE(0, refused.status);
    EXPECT_EQ(std::string::npos, refused.output.find("Hidden123")) << refused.output;
}

TEST(DbTool, InitDemoOnPostgres_pg) {
    KORVANE_REQUIRE_PG();
    // A database of its own, so the shared one keeps no tables of this test.
    std::string name = "dbtool_" + std::to_string(getpid());
    mox::AdoDatabase admin(mox::currentThreadId());
    ASSERT_TRUE(admin.open(dbtest::pgInitString()));
    mox::AdoRecordset rs;
    admin.execute("DROP DATABASE IF EXISTS " + name, rs);
    admin.execute("CREATE DATABASE " + name, rs);

    std::string init = "Provider=PostgreSQL;Data Source=" + dbtest::env("PGHOST") +
                       ";Initial Catalog=" + name + ";User ID=" + dbtest::env("PGUSER") +
                       ";Extended Properties=\"port=" + dbtest::env("PGPORT") + "\"";
    TempDir dir;
    dbtest::writeFile(dir.file("pg.udl"), dbtest::utf16leDataLink(init));
    checkDemoDatabase(dir.file("pg.udl"), init);
    admin.execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", rs);
}

}  // namespace
