/*
 * Runs a job against the database a data-link file names and turns the outcome into an exit
 * status. withDatabase reads the file, connects, hands the open connection to the job and reports
 * the failures it catches on the way. init is one such job: it applies the schema, then the demo
 * data if asked for, then reports on the warehouses. The dialect of the open connection decides
 * which schema text is used.
 */
#include "DbTool.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include "SchemaFiles.h"
#include "SchemaTables.h"
#include "db/DataLink.h"
#include "db/Dialect.h"
#include "db/Drivers.h"
#include "mox/Exception.h"

namespace dbtool {

const char* schemaFor(const db::Dialect& dialect) {
    switch (dialect.flavor()) {
        case db::Flavor::PostgreSQL:
            return kSchema_postgresql;
        case db::Flavor::SqlServer:
            return kSchema_sqlserver;
        // A flavor not named above gets the SQLite schema, so one with a schema of its own needs a
        // case here.
        default:
            return kSchema_sqlite;
    }
}

const std::vector<std::string>& schemaTables() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> names;
        for (const SchemaTable& table : schemaTableList()) names.push_back(table.name);
        return names;
    }();
    return tables;
}

std::string tableIn(const db::Dialect& dialect, const std::string& table) {
    // The notices table is the one the server names with its schema on SQL
    // Server; the others it names plainly.
    return table == "MSG_SENDGOODS" ? dialect.table("dbo", table) : table;
}

std::string randomPassword(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned kSize = sizeof kAlphabet - 1;
    std::string out;
    while (out.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw db::DriverError{"no random bytes: ", {}};
        // Rejecting the top of the range keeps every letter equally likely.
        if (byte < 256 - 256 % kSize)
            out += kAlphabet[byte % kSize];
    }
    return out;
}

int withDatabase(const std::string& dataLinkFile, bool create, std::ostream& err,
                 const std::function<int(db::Connection&)>& work) {
    db::ConnectionSpec spec;
    try {
        spec = db::readDataLinkFile(dataLinkFile);
    } catch (const db::DataLinkError& e) {
        err << "korvane-dbtool: " << e.reason << "\n";
        return 1;
    }
    spec.createIfMissing = create;
    // The tool is what creates the embedded database file; it holds the
    // users' password hashes, so only its owner may read it.
    if (create && spec.kind == db::DriverKind::SQLite) {
        // O_EXCL leaves a file that already exists, and its mode, as it is. The descriptor is
        // closed at once; the driver opens the file by its path.
        int fd = ::open(spec.sqlitePath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    try {
        auto connection = db::connect(spec);
        const int status = work(*connection);
        // Closed inside the try, so a DriverError thrown while closing is reported too and turns
        // the status into 1.
        connection->close();
        return status;
    } catch (const db::DriverError& e) {
        err << "korvane-dbtool: "
            << db::redact(e.platform + e.description.value_or("(null)"), spec.secrets) << "\n";
    } catch (const UserError& e) {
        err << "korvane-dbtool: " << e.reason << "\n";
    } catch (const mox::Exception& e) {
        err << "korvane-dbtool: " << e.message() << "\n";
    }
    return 1;
}

int init(const InitOptions& options, std::ostream& out, std::ostream& err) {
    return withDatabase(options.dataLinkFile, true, err, [&](db::Connection& connection) {
        const auto& dialect = connection.dialect();
        connection.executeScript(schemaFor(dialect));
        out << "schema applied (" << dialect.name() << ")\n";
        // Must follow the script, which creates the tables the demo rows go into. Without the demo
        // option addDemoData is not called.
        if (options.demo && !addDemoData(connection, out))
            out << "demo data not added: the user table already has rows\n";
        reportSnapshotWarehouses(connection, options.dataLinkFile, out);
        return 0;
    });
}

}  // namespace dbtool
