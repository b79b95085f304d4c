#include <gtest/gtest.h>

#include "db/DataLink.h"
#include "db/DriverText.h"

namespace {

// What the status page names as the provider, for the init strings of each
// provider; no secret of the connection shows.
TEST(DriverText, NamesTheDriverAndNeverASecret) {
    struct Case {
        const char* init;
        const char* text;
    } cases[] = {
        {"Provider=SQLite;Data Source=korvane.db", "SQLite"},
        {"Provider=PostgreSQL;Data Source=db:5432;Initial Catalog=k;User ID=k;Password=s3cret",
         "PostgreSQL (libpq)"},
        {"Provider=SQLOLEDB.1;User ID=sa;Password=s3cret;Initial Catalog=F;Data Source=h,1433",
         "ODBC: FreeTDS"},
        {"Provider=SQLOLEDB;Driver=ODBC Driver 18 for SQL Server;Data Source=h;Password=s3cret",
         "ODBC: ODBC Driver 18 for SQL Server"},
        {"Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};Server=h;"
         "PWD=s3cret\"",
         "ODBC: PostgreSQL Unicode"},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER = {a }}b};UID=u\"", "ODBC: a }b"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=fennick;UID=korvane;PWD=s3cret\"",
         "ODBC: DSN fennick"},
        {"Provider=MSDASQL;DSN=fennick;Password=s3cret", "ODBC: DSN fennick"},
        {"Provider=MSDASQL;Extended Properties=\"UID=u; DSN= fennick\"", "ODBC: DSN fennick"},
        {"Provider=MSDASQL;Extended Properties=\"FILEDSN=/etc/x.dsn\"", "ODBC"},
    };
    for (const Case& c : cases) {
        const std::string text = db::driverText(db::specFromConnectionText(c.init, "."));
        EXPECT_EQ(text, c.text) << c.init;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << c.init;
    }
}

}  // namespace
