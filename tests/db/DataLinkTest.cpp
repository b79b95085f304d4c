// Data-link files: encodings, providers, quoting, and that a password never
// reaches the log.

#include <algorithm>

#include "DbTestSupport.h"
#include "db/Ado.h"
#include "db/DataLink.h"
#include "mox/Utility.h"

namespace {

using dbtest::TempDir;

struct FileCase {
    const char* what;
    std::string content;
    db::DriverKind kind;
    db::Flavor flavor;
    std::string expected;  // SQLite path (with %DIR%), libpq conninfo or ODBC string
};

// Unlike utf16leDataLink, this ends lines with a bare LF. With bom set, the bytes EF BB BF come
// first, and the parser has to skip them to recognise the "[oledb]" header.
std::string utf8(const std::string& init, bool bom) {
    return std::string(bom ? "\xEF\xBB\xBF" : "") + "[oledb]\n; comment line\n" + init + "\n";
}

TEST(DataLink, TableOfFiles) {
    const FileCase cases[] = {
        {"utf-16 sqlite relative",
         dbtest::utf16leDataLink("Provider=SQLite;Data Source=korvane.db"), db::DriverKind::SQLite,
         db::Flavor::SQLite, "%DIR%/korvane.db"},
        {"utf-8 bom sqlite absolute", utf8("Provider=sqlite;Data Source=/var/lib/k.db", true),
         db::DriverKind::SQLite, db::Flavor::SQLite, "/var/lib/k.db"},
        {"utf-8 sqlite quoted path", utf8("Provider=SQLite;Data Source=\"my dir;1/k.db\"", false),
         db::DriverKind::SQLite, db::Flavor::SQLite, "%DIR%/my dir;1/k.db"},
        {"postgres host port",
         utf8("Provider=PostgreSQL;Data Source=db.example:5433;Initial Catalog=korvane;"
              "User ID=ops;Password='p;w''d'",
              false),
         db::DriverKind::PostgreSQL, db::Flavor::PostgreSQL,
         "host='db.example' port='5433' dbname='korvane' user='ops' password='p;w\\'d'"},
        {"postgres socket dir and extras",
         dbtest::utf16leDataLink(
             "Provider=PostgreSQL;Data Source=/run/postgresql;"
             "Initial Catalog=k;Extended Properties=\"port=5444;sslmode=disable\""),
         db::DriverKind::PostgreSQL, db::Flavor::PostgreSQL,
         "host='/run/postgresql' dbname='k' port=5444 sslmode=disable"},
        {"sqloledb host,port on FreeTDS",
         dbtest::utf16leDataLink("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;"
                                 "Password=\"x}y\";Initial Catalog=Fennick;Data Source=sql1,1433"),
         db::DriverKind::Odbc, db::Flavor::SqlServer,
         "Driver=FreeTDS;Server=sql1;Port=1433;Database=Fennick;UID=sa;PWD={x}}y};ClientCharset="
         "UTF-8"},
        {"sqlncli instance",
         utf8("Provider=SQLNCLI11;Data Source=host\\SQLEXPRESS;Initial Catalog=F;User "
              "ID=u;Password=p",
              false),
         db::DriverKind::Odbc, db::Flavor::SqlServer,
         "Driver=FreeTDS;Server=host\\SQLEXPRESS;Database=F;UID=u;PWD=p;ClientCharset=UTF-8"},
        {"msoledbsql with a named driver",
         utf8("Provider=MSOLEDBSQL19;Driver=ODBC Driver 18 for SQL Server;Data Source=h,1444;"
              "Initial Catalog=F",
              false),
         db::DriverKind::Odbc, db::Flavor::SqlServer,
         "Driver=ODBC Driver 18 for SQL Server;Server=h,1444;Database=F"},
        {"msdasql extended properties",
         utf8("Provider=MSDASQL.1;Extended Properties=\"DSN=fennick;UID=a;PWD=b\"", false),
         db::DriverKind::Odbc, db::Flavor::SqlServer, "DSN=fennick;UID=a;PWD=b"},
        {"msdasql dsn", utf8("Provider=MSDASQL;DSN=fennick;User ID=a;Password=b", false),
         db::DriverKind::Odbc, db::Flavor::SqlServer, "DSN=fennick;UID=a;PWD=b"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("case.udl");
        dbtest::writeFile(path, c.content);
        db::ConnectionSpec spec;
        ASSERT_NO_THROW(spec = db::readDataLinkFile(path));
        EXPECT_EQ(c.kind, spec.kind);
        EXPECT_EQ(c.flavor, spec.flavor);
        std::string expected = c.expected;
        if (auto at = expected.find("%DIR%"); at != std::string::npos)
            expected.replace(at, 5, dir.path());
        const std::string& actual = spec.kind == db::DriverKind::SQLite ? spec.sqlitePath
                                    : spec.kind == db::DriverKind::PostgreSQL
                                        ? spec.pgConninfo
                                        : spec.odbcConnectionString;
        EXPECT_EQ(expected, actual);
        EXPECT_FALSE(spec.createIfMissing);
    }
}

TEST(DataLink, UnusableFilesFailOpenWithTheFileAndTheReason) {
    TempDir dir;
    struct Bad {
        const char* content;  // nullptr: no file at all
        const char* reason;
    };
    const Bad bad[] = {
        {nullptr, "cannot read data-link file"},
        {"[oledb]\n; only comments\n", "no init string"},
        {"[oledb]\nProvider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb\n",
         "unknown provider Microsoft.Jet.OLEDB.4.0"},
        {"[oledb]\nData Source=x.db\n", "no Provider"},
        {"[oledb]\nProvider=SQLite;Data Source='x.db\n", "unclosed quote"},
    };
    db::AdoDatabase db(mox::currentThreadId());
    for (const auto& b : bad) {
        std::string path = dir.file("bad.udl");
        std::filesystem::remove(path);
        if (b.content)
            dbtest::writeFile(path, b.content);
        dbtest::LogRecorder log;
        EXPECT_FALSE(db.open("File Name=" + path));
        auto errors = log.errors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(0u, errors[0].rfind("_Connection.Open(File Name=" + path + "): ", 0))
            << errors[0];
        EXPECT_NE(std::string::npos, errors[0].find(b.reason)) << errors[0];
        EXPECT_TRUE(db.isInvalid());
    }
}

TEST(DataLink, PasswordsNeverReachTheLog) {
    TempDir dir;
    const std::string secret = "Tr0ub4dor&3";
    const std::string inits[] = {
        "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=k;User ID=ops;Password=" +
            secret,
        "Provider=SQLOLEDB;Driver=NoSuchDriver;Data Source=127.0.0.1,1;User ID=sa;Password=" +
            secret,
        "Provider=MSDASQL;Extended Properties=\"Driver=NoSuchDriver;UID=a;PWD=" + secret + "\"",
    };
    dbtest::LogRecorder log;
    db::AdoDatabase db(mox::currentThreadId());
    for (const auto& init : inits) {
        dbtest::writeFile(dir.file("p.udl"), dbtest::utf16leDataLink(init));
        EXPECT_FALSE(db.open("File Name=" + dir.file("p.udl")));
        // An init string given directly is shown with its password masked.
        EXPECT_FALSE(db.open(init));
    }
    ASSERT_EQ(6u, log.errors().size());
    for (const auto& line : log.lines())
        EXPECT_EQ(std::string::npos, line.text.find(secret)) << line.text;
}

TEST(DataLink, NoPartOfAPasswordReachesTheLogAtAnyDepth) {
    // Each init string carries the secret "Tr0ub" + "4dor" somewhere; no
    // line may show either half.
    struct Case {
        const char* what;
        std::string init;
    };
    const Case cases[] = {
        {"unquoted ; inside the password, last",
         "Provider=PostgreSQL;Data Source=127.0.0.1:1;Password=Tr0ub;4dor"},
        {"unquoted ; inside the password, then more keys",
         "Provider=PostgreSQL;Password=Tr0ub;4dor;Data Source=127.0.0.1:1"},
        {"libpq password in Extended Properties",
         "Provider=PostgreSQL;Data Source=127.0.0.1:1;Extended Properties=\"password=Tr0ub4dor "
         "connect_timeout=2\""},
        {"quoted libpq password in Extended Properties",
         "Provider=PostgreSQL;Data Source=127.0.0.1:1;Extended Properties=\"password = "
         "'Tr0ub\\'4dor' connect_timeout=2\""},
        {"ODBC PWD in Extended Properties, braced",
         "Provider=MSDASQL;Extended Properties=\"Driver=NoSuchDriver;UID=a;pwd={Tr0ub;4dor}\""},
        {"ODBC Password in Extended Properties",
         "Provider=MSDASQL;Extended Properties='Driver=NoSuchDriver;UID=a;PASSWORD=Tr0ub4dor'"},
        {"key without = inside Extended Properties",
         "Provider=MSDASQL;Extended Properties=\"Driver=NoSuchDriver;Trusted;PWD=Tr0ub4dor\""},
    };
    TempDir dir;
    db::AdoDatabase db(mox::currentThreadId());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::LogRecorder log;
        dbtest::writeFile(dir.file("p.udl"), dbtest::utf16leDataLink(c.init));
        EXPECT_FALSE(db.open("File Name=" + dir.file("p.udl")));
        EXPECT_FALSE(db.open(c.init));
        ASSERT_EQ(2u, log.errors().size());
        for (const auto& line : log.lines()) {
            EXPECT_EQ(std::string::npos, line.text.find("Tr0ub")) << line.text;
            EXPECT_EQ(std::string::npos, line.text.find("4dor")) << line.text;
        }
        // What a driver might echo is masked too.
        try {
            auto spec = db::specFromConnectionText(c.init, ".");
            std::string shown = db::redact(c.init, spec.secrets);
            EXPECT_EQ(std::string::npos, shown.find("Tr0ub")) << shown;
            EXPECT_EQ(std::string::npos, shown.find("4dor")) << shown;
        } catch (const db::DataLinkError& e) {
            EXPECT_EQ(std::string::npos, e.reason.find("4dor")) << e.reason;
        }
    }
}

// A password with an unquoted blank or ";" is cut short by libpq, which then
// reads the rest as keys and quotes a piece in its message. The message is
// still logged, with every piece of the password masked.
TEST(DataLink, APasswordCutShortByAnUnquotedBlankOrSemicolonLeaksNoPiece) {
    struct Case {
        const char* what;
        std::string init;
        std::vector<std::string> pieces;  // none may be logged
        const char* shown;                // what the log line shows instead
    };
    const std::string pg = "Provider=PostgreSQL;Data Source=127.0.0.1:1;Extended Properties=";
    const Case cases[] = {
        {"a ; then more keys",
         pg + "\"password=S10;tail connect_timeout=2\"",
         {"S10", "tail"},
         "missing \"=\" after \"***\""},
        {"a blank, last",
         pg + "\"connect_timeout=2 password=S10 tail\"",
         {"S10", "tail"},
         "missing \"=\" after \"***\""},
        {"several pieces",
         pg + "'password=S10 Ta7;Il8 En9 connect_timeout=2'",
         {"S10", "Ta7", "Il8", "En9"},
         "missing \"=\" after \"***\""},
        {"blank and ; mixed, then a quote of its own",
         pg + "\"password=S10; tail 'x'\"",
         {"S10", "tail"},
         "missing \"=\" after \"***\""},
    };
    TempDir dir;
    db::AdoDatabase db(mox::currentThreadId());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::LogRecorder log;
        dbtest::writeFile(dir.file("p.udl"), dbtest::utf16leDataLink(c.init));
        EXPECT_FALSE(db.open("File Name=" + dir.file("p.udl")));
        EXPECT_FALSE(db.open(c.init));
        const auto errors = log.errors();
        ASSERT_EQ(2u, errors.size());
        for (const auto& line : errors) EXPECT_NE(std::string::npos, line.find(c.shown)) << line;
        for (const auto& line : log.lines())
            for (const auto& piece : c.pieces)
                EXPECT_EQ(std::string::npos, line.text.find(piece)) << piece << ": " << line.text;
        const auto secrets = db::passwordsIn(c.init);
        for (const auto& piece : c.pieces)
            EXPECT_NE(std::find(secrets.begin(), secrets.end(), piece), secrets.end()) << piece;
    }
    // The words after the password that hold "=" are keys, not pieces of it.
    const auto secrets = db::passwordsIn("password=S10 tail connect_timeout=2 sslmode=require");
    for (const char* key : {"connect_timeout=2", "connect_timeout", "sslmode=require"})
        EXPECT_EQ(std::find(secrets.begin(), secrets.end(), key), secrets.end()) << key;
}

// Touching or overlapping matches become one mask. In "xabcd!" the secret "xab" covers positions 0
// to 2 and "abcd" 1 to 4, so together they hide 0 to 4 and leave "***!". Replacing one secret
// after the other would lose the second match once the first is gone, and would find "*" again
// inside masks already written.
TEST(DataLink, RedactionHidesEveryByteOfEveryOccurrenceOnce) {
    std::string stars;
    for (int i = 0; i < 30; ++i) stars += "pwd=*;";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> secrets;
        std::string shown;
    } cases[] = {
        {"overlapping secrets", "xabcd!", {"xab", "abcd"}, "***!"},
        {"adjacent occurrences", "a=pwpw;", {"pw"}, "a=***;"},
        {"a secret inside the stars of another", "k=*;", {"*", "**", "*"}, "k=***;"},
        // Thirty copies of "*" once grew the text threefold each.
        {"the same secret many times", stars, std::vector<std::string>(30, "*"), ""},
    };
    // The last row's expected text is derived from its input here, which is why the array is not
    // const.
    cases[3].shown = stars;
    // The search resumes three characters on, past the mask just written. A smaller step would
    // find the new stars again and the loop would not end.
    for (std::size_t at = cases[3].shown.find('*'); at != std::string::npos;
         at = cases[3].shown.find('*', at + 3))
        cases[3].shown.replace(at, 1, "***");
    for (const Case& c : cases) EXPECT_EQ(db::redact(c.text, c.secrets), c.shown) << c.what;
}

TEST(DataLink, AMalformedPairIsNamedByItsPosition) {
    struct Case {
        const char* init;
        const char* reason;
    };
    // Pairs are counted from 1: Provider is the first, Password=ab the second, and "cd" the third.
    // The message gives the number because the key itself may be part of a password.
    const Case cases[] = {
        {"Provider=SQLite;Password=ab;cd;Data Source=x.db",
         "init string has a key without \"=\" in pair 3"},
        // The key after the cut is a piece of the password "ab;cd='x".
        {"Provider=SQLite;Password=ab;cd='x", "init string has an unclosed quote in pair 3"},
    };
    for (const Case& c : cases) {
        try {
            db::parseInitString(c.init);
            // Reached only if parsing succeeds; without it a row that no longer throws would pass
            // unnoticed.
            ADD_FAILURE() << c.init;
        } catch (const db::DataLinkError& e) {
            EXPECT_EQ(c.reason, e.reason);
        }
    }
}

}  // namespace
