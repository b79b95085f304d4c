// korvane-dbtool on a fresh SQLite file and on PostgreSQL: init --demo, then
// every table read back with the columns the handlers use; the user commands.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "DbTestSupport.h"
#include "ToolRun.h"
#include "db/Ado.h"
#include "db/Dialect.h"
#include "mox/PasswordHash.h"
#include "mox/Utility.h"

namespace {

using dbtest::TempDir;

using tooltest::dbtool;
using tooltest::ToolRun;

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

std::vector<std::string> values(db::AdoDatabase& db, const std::string& sql, const char* column,
                                const db::DbParams& params = {}) {
    db::AdoRecordset rs;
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

    db::AdoDatabase db(mox::currentThreadId());
    ASSERT_TRUE(db.open(initString));
    const auto& d = db.dialect();
    for (const auto& [table, columns] : kTables) {
        std::string name = table == std::string("MSG_SENDGOODS") ? d.table("dbo", table) : table;
        std::string firstColumn(columns, std::string(columns).find(','));
        EXPECT_NO_THROW(
            values(db, std::string("SELECT ") + columns + " FROM " + name, firstColumn.c_str()));
    }

    // The passwords are kept as their hashes only.
    const std::string user =
        "SELECT PasswordHash FROM backend_MemberManagement_ToolUser "
        "WHERE Account = ? AND Password IS NULL";
    const auto adminHash = values(db, user, "PasswordHash", {"admin"});
    ASSERT_EQ(adminHash.size(), 1u);
    EXPECT_TRUE(mox::VerifyPassword(adminPassword, adminHash[0]));
    EXPECT_FALSE(mox::VerifyPassword(staffPassword, adminHash[0]));
    const auto staffHash = values(db, user, "PasswordHash", {"staff"});
    ASSERT_EQ(staffHash.size(), 1u);
    EXPECT_TRUE(mox::VerifyPassword(staffPassword, staffHash[0]));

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
    db::AdoRecordset rs;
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

// The user commands on the database of udl, which init has made.
void checkUserCommands(const std::string& udl, const std::string& initString) {
    const std::string on = " --udl " + udl;
    const std::string carol = " --account carol --uid 5 --authority 2 --repertory 1";
    struct Case {
        const char* what;
        std::string arguments;
        std::string environment;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"add", "user add" + on + carol, "KORVANE_PASSWORD='Pw 1'", 0,
         "user carol added (uid 5, authority 2, warehouse 1)"},
        {"account taken", "user add" + on + " --account carol --uid 6 --authority 1 --repertory 0",
         "KORVANE_PASSWORD=x", 1, "exists already"},
        {"uid taken", "user add" + on + " --account dave --uid 5 --authority 1 --repertory 0",
         "KORVANE_PASSWORD=x", 1, "exists already"},
        {"empty password", "user add" + on + " --account erin --uid 7 --authority 1 --repertory 0",
         "KORVANE_PASSWORD=", 2, "must not be empty"},
        {"no password at all",
         "user add" + on + " --account erin --uid 7 --authority 1 --repertory 0", "", 2,
         "no password"},
        {"passwd of nobody", "user passwd" + on + " --account nobody", "KORVANE_PASSWORD=x", 1,
         "no user nobody"},
        {"remove nobody", "user remove" + on + " --account nobody", "", 1, "no user nobody"},
        {"list", "user list" + on, "", 0, "5\tcarol\t2\t1\thashed\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = dbtool(c.arguments, c.environment);
        EXPECT_EQ(run.status, c.status) << c.what << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(run.output.find("Pw 1"), std::string::npos) << c.what;
        EXPECT_EQ(run.output.find("scrypt$"), std::string::npos) << c.what;
    }

    db::AdoDatabase db(mox::currentThreadId());
    ASSERT_TRUE(db.open(initString));
    const std::string stored =
        "SELECT PasswordHash FROM backend_MemberManagement_ToolUser WHERE Account = ?";
    auto hash = values(db, stored, "PasswordHash", {"carol"});
    ASSERT_EQ(hash.size(), 1u);
    EXPECT_TRUE(mox::VerifyPassword("Pw 1", hash[0]));

    // A row of an older database, still in clear: listed as such, and a new
    // password replaces the clear one.
    db::AdoRecordset rs;
    db.execute(
        "INSERT INTO backend_MemberManagement_ToolUser (Userid, Account, Password, "
        "Authority, Repertory) VALUES (?, ?, ?, ?, ?)",
        rs, {8LL, "old", "oldpw", 1LL, 0LL});
    ToolRun list = dbtool("user list" + on);
    EXPECT_NE(list.output.find("8\told\t1\t0\tclear\n"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("oldpw"), std::string::npos) << list.output;
    for (const char* account : {"carol", "old"}) {
        ToolRun passwd =
            dbtool("user passwd" + on + " --account " + account, "KORVANE_PASSWORD=new-pw");
        EXPECT_EQ(passwd.status, 0) << passwd.output;
        hash = values(db, stored + " AND Password IS NULL", "PasswordHash", {account});
        ASSERT_EQ(hash.size(), 1u) << account;
        EXPECT_TRUE(mox::VerifyPassword("new-pw", hash[0])) << account;
    }

    ToolRun removed = dbtool("user remove" + on + " --account carol");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_TRUE(values(db, stored, "PasswordHash", {"carol"}).empty());
    EXPECT_EQ(values(db, stored, "PasswordHash", {"old"}).size(), 1u);
}

// The warehouse commands on the database of udl, from an empty warehouse
// table.
void checkWarehouseCommands(const std::string& udl, const std::string& initString) {
    const std::string on = " --udl " + udl;
    ASSERT_EQ(0, dbtool("init" + on).status);
    db::AdoDatabase db(mox::currentThreadId());
    ASSERT_TRUE(db.open(initString));
    db::AdoRecordset rs;
    db.execute("DELETE FROM backend_Fennick_Repertory", rs);
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"init names the snapshot warehouses", "init" + on, 0,
         "warehouse 2 has no name yet: korvane-dbtool warehouse set"},
        {"add", "warehouse set" + on + " --id 2 --name 上海仓 --express-phone 021-1", 0,
         "warehouse 2 added (上海仓)"},
        {"rename keeps the phone", "warehouse set" + on + " --id 2 --name 上海 --express-info 二楼",
         0, "warehouse 2 changed (上海)"},
        {"an id without stock figures", "warehouse set" + on + " --id 9 --name 临时仓", 0,
         "no column in the daily stock snapshot"},
        {"id 0 is no warehouse", "warehouse set" + on + " --id 0 --name X", 2, "from 1 to"},
        {"past 32 bits", "warehouse set" + on + " --id 2147483648 --name X", 2, "from 1 to"},
        {"an empty name", "warehouse set" + on + " --id 4 --name ''", 2, "must not be empty"},
        {"list", "warehouse list" + on, 0, "\n2\t上海\t\t\t\t021-1\t二楼\n9\t临时仓\t"},
        {"init again: 2 is named", "init" + on, 0, "warehouse 3 has no name yet"},
    };
    for (const Case& c : cases) {
        ToolRun run = dbtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.what << ": " << run.output;
    }
    EXPECT_EQ(dbtool("init" + on).output.find("warehouse 2 has no name"), std::string::npos);
}

TEST(DbTool, WarehouseCommandsOnSqlite) {
    TempDir dir;
    dbtest::writeFile(dir.file("Ostrel.udl"),
                      dbtest::utf16leDataLink("Provider=SQLite;Data Source=korvane.db"));
    // The link names the database without a folder, and the tool puts it beside the link file. The
    // test opens it with its full path, as its own working folder is a different one.
    checkWarehouseCommands(dir.file("Ostrel.udl"),
                           "Provider=SQLite;Data Source=" + dir.file("korvane.db"));
}

TEST(DbTool, UserCommandsOnSqlite) {
    TempDir dir;
    dbtest::writeFile(dir.file("Ostrel.udl"),
                      dbtest::utf16leDataLink("Provider=SQLite;Data Source=korvane.db"));
    // checkUserCommands expects the tables to be there, unlike the other two check functions,
    // which run init themselves. Without --demo there are no users that could take the uids of the
    // cases.
    ToolRun init = dbtool("init --udl " + dir.file("Ostrel.udl"));
    ASSERT_EQ(0, init.status) << init.output;
    checkUserCommands(dir.file("Ostrel.udl"),
                      "Provider=SQLite;Data Source=" + dir.file("korvane.db"));
}

TEST(DbTool, InitDemoOnAFreshSqliteFile) {
    TempDir dir;
    dbtest::writeFile(dir.file("Ostrel.udl"),
                      dbtest::utf16leDataLink("Provider=SQLite;Data Source=korvane.db"));
    // The database file does not exist yet, so the first init has to create it. The printed
    // passwords and the notice ids from 1 depend on that.
    checkDemoDatabase(dir.file("Ostrel.udl"),
                      "Provider=SQLite;Data Source=" + dir.file("korvane.db"));
}

TEST(DbTool, UnusableDataLinkFileFails) {
    TempDir dir;
    // This file is never written, so the tool has to fail on the link itself, before there is a
    // database to open.
    ToolRun missing = dbtool("init --udl " + dir.file("none.udl"));
    EXPECT_NE(0, missing.status);
    EXPECT_NE(std::string::npos, missing.output.find("cannot read data-link file"))
        << missing.output;

    // Port 1 of the local machine, where normally nothing listens, so the connection fails at
    // once. The message about it may name the server but not the password from the link.
    dbtest::writeFile(
        dir.file("pg.udl"),
        "[oledb]\nProvider=PostgreSQL;Data Source=127.0.0.1:1;User ID=u;Password=Hidden123\n");
    ToolRun refused = dbtool("init --udl " + dir.file("pg.udl"));
    EXPECT_NE(0, refused.status);
    EXPECT_EQ(std::string::npos, refused.output.find("Hidden123")) << refused.output;

    // A backup of it by pg_dump, or without pg_dump the command to run:
    // neither shows the password.
    ToolRun dump = dbtool("backup --udl " + dir.file("pg.udl") + " --to " + dir.file("dump"));
    EXPECT_EQ(1, dump.status);
    EXPECT_EQ(std::string::npos, dump.output.find("Hidden123")) << dump.output;
    // An empty search path hides pg_dump from the tool. env and the tool are therefore both
    // started by their paths, and the tool has to fall back on printing the command.
    ToolRun advice =
        tooltest::run("/usr/bin/env PATH=/nonexistent " + tooltest::dbtoolBinary() +
                      " backup --udl " + dir.file("pg.udl") + " --to " + dir.file("dump"));
    EXPECT_EQ(1, advice.status);
    EXPECT_NE(std::string::npos,
              advice.output.find("pg_dump --format=custom --file='" + dir.file("dump") +
                                 "' --dbname='user=u host=127.0.0.1 port=1'"))
        << advice.output;
    EXPECT_EQ(std::string::npos, advice.output.find("Hidden123")) << advice.output;
    // Neither attempt may leave a file, which could be taken for a backup.
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump")));
}

TEST(DbTool, InitDemoOnPostgres_pg) {
    KORVANE_REQUIRE_PG();
    // A database of its own, so the shared one keeps no tables of this test.
    std::string name = "dbtool_" + std::to_string(getpid());
    db::AdoDatabase admin(mox::currentThreadId());
    ASSERT_TRUE(admin.open(dbtest::pgInitString()));
    db::AdoRecordset rs;
    admin.execute("DROP DATABASE IF EXISTS " + name, rs);
    admin.execute("CREATE DATABASE " + name, rs);

    std::string init = "Provider=PostgreSQL;Data Source=" + dbtest::env("PGHOST") +
                       ";Initial Catalog=" + name + ";User ID=" + dbtest::env("PGUSER") +
                       ";Extended Properties=\"port=" + dbtest::env("PGPORT") + "\"";
    TempDir dir;
    dbtest::writeFile(dir.file("pg.udl"), dbtest::utf16leDataLink(init));
    checkDemoDatabase(dir.file("pg.udl"), init);
    checkUserCommands(dir.file("pg.udl"), init);
    checkWarehouseCommands(dir.file("pg.udl"), init);

    // pg_dump's archive of the database.
    ToolRun dump = dbtool("backup --udl " + dir.file("pg.udl") + " --to " + dir.file("pg.dump"));
    EXPECT_EQ(0, dump.status) << dump.output;
    EXPECT_NE(std::string::npos, dump.output.find("pg_restore --clean")) << dump.output;
    std::ifstream archive(dir.file("pg.dump"), std::ios::binary);
    char magic[5] = {};
    archive.read(magic, 5);
    EXPECT_EQ("PGDMP", std::string(magic, 5));
    admin.execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", rs);
}

}  // namespace
