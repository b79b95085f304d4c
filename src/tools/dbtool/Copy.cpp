#include "Copy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "DbTool.h"
#include "Progress.h"
#include "Rows.h"
#include "SchemaTables.h"
#include "db/DataLink.h"
#include "db/Dialect.h"
#include "db/Drivers.h"
#include "mox/Time.h"

namespace dbtool {
namespace {

using Kind = SchemaColumn::Kind;

// A signal handler may portably write little more than a volatile sig_atomic_t, so the handler
// sets this and the copy loop polls it.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) {
    interrupted = 1;
}

// SIGINT and SIGTERM stop the copy after the batch under way.
class InterruptGuard {
public:
    InterruptGuard() {
        // Cleared before the handlers are in place, so that a signal from an earlier copy does not
        // stop this one.
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // Puts back the handlers found at the start; from here on Ctrl+C does again what it did before
    // the copy.
    ~InterruptGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// Thrown out of the row loop, through readBatches, to copyTable, which rolls back and reports. It
// carries nothing because the reason is always the same.
struct Interrupted {};

bool wholeNumber(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old value would make a good number
    // fail. The text must also be used up: "12abc" stops at the "a" and is refused.
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// A cell as the target gets it. Texts stay as they are; a date-time goes in
// the canonical form, a whole number as a number. An empty text in a typed
// column is NULL: the only empty value PostgreSQL and SQL Server have there.
db::DbValue valueOf(const db::ResultSet& rows, std::size_t i, Kind kind) {
    if (rows.isNull(i))
        return std::monostate{};
    std::string text(rows.text(i));
    if (kind == Kind::Text)
        return text;
    if (text.empty())
        return std::monostate{};
    if (kind == Kind::Integer) {
        long long number = 0;
        if (wholeNumber(text, number))
            return number;
    } else if (kind == Kind::DateTime) {
        if (auto canonical = mox::canonicalDateTime(text))
            return std::string(*canonical);
    }
    return text;
}

// The cell as the checksum counts it, the same whatever database holds it:
// a value as valueOf binds it, numbers in their shortest decimal form.
void appendNormalized(std::string& row, const db::ResultSet& rows, std::size_t i, Kind kind) {
    const db::DbValue value = valueOf(rows, i, kind);
    if (std::holds_alternative<std::monostate>(value)) {
        row += '\0';
    } else if (const long long* number = std::get_if<long long>(&value)) {
        row += std::to_string(*number);
    } else {
        const std::string& text = std::get<std::string>(value);
        char* end = nullptr;
        const double decimal = std::strtod(text.c_str(), &end);
        row += kind == Kind::Decimal && !text.empty() && *end == '\0' ? db::decimalText(decimal)
                                                                      : text;
    }
    row += '\x1f';
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // unsigned char matters: a signed char above 127 would be sign-extended and change the upper
    // bytes of the hash. The multiplication is meant to wrap at 64 bits.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Row count and an order-free checksum (the sum of the rows' hashes).
struct Summary {
    long long rows = 0;
    // A sum that wraps at 64 bits. Order must not count, since two databases may sort the same
    // keys differently; and unlike with XOR, two equal rows do not cancel out.
    std::uint64_t checksum = 0;
    bool operator==(const Summary& other) const {
        return rows == other.rows && checksum == other.checksum;
    }
};

std::string hex(std::uint64_t value) {
    // Sixteen digits and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// What is copied of a table: the schema's columns that both databases have.
struct Plan {
    // This and the column pointers point into schemaTableList(), whose elements must outlive the
    // plans.
    const SchemaTable* table = nullptr;
    std::vector<const SchemaColumn*> columns;
    const SchemaColumn* key = nullptr;  // among columns, or null
    long long sourceRows = 0;
    // Zero lets copyTable skip the search for rows already present.
    long long targetRows = 0;  // before the copy
};

// The condition is never true, so the result brings column names and no rows. A missing table
// comes out as a DriverError, which plan() catches. Names are compared without case, since
// PostgreSQL turns unquoted names into lower case.
std::set<std::string, db::CaseLess> columnsOf(db::Connection& connection,
                                              const std::string& table) {
    auto result = connection.execute("SELECT * FROM " + table + " WHERE 1 = 0", {});
    return {result.rows->columns().begin(), result.rows->columns().end()};
}

class Copier {
public:
    Copier(db::Connection& source, db::Connection& target, const CopyOptions& options,
           std::vector<std::string> secrets, std::ostream& out, std::ostream& err, bool terminal)
        : secrets_(std::move(secrets)),
          source_(source),
          target_(target),
          options_(options),
          out_(out),
          err_(err),
          progress_(out, terminal) {}

    int run() {
        if (!plan())
            return 1;
        {
            // Only while rows go in: a Ctrl+C during the comparison ends it.
            InterruptGuard guard;
            for (const Plan& plan : plans_)
                if (!copyTable(plan))
                    return 1;
        }
        return compare();
    }

private:
    std::string name(db::Connection& connection, const Plan& plan) const {
        return tableIn(connection.dialect(), plan.table->name);
    }

    // The SELECT and the INSERT both use this list, and insert() binds values in the order of
    // plan.columns, so the three must keep the same order.
    std::string columnList(const Plan& plan) const {
        std::string list;
        for (const SchemaColumn* column : plan.columns)
            list += (list.empty() ? "" : ", ") + column->name;
        return list;
    }

    // Writes nothing to either database. A table missing in the target stops the whole copy, since
    // its rows would have nowhere to go; one missing in the source is reported and passed over.
    bool plan() {
        std::vector<std::string> full;
        for (const SchemaTable& table : schemaTableList()) {
            Plan plan;
            plan.table = &table;
            std::set<std::string, db::CaseLess> inSource, inTarget;
            try {
                inTarget = columnsOf(target_, tableIn(target_.dialect(), table.name));
            } catch (const db::DriverError&) {
                err_ << "korvane-dbtool: the target has no table " << table.name
                     << ": make its tables with korvane-dbtool init --udl " << options_.to << "\n";
                return false;
            }
            try {
                inSource = columnsOf(source_, tableIn(source_.dialect(), table.name));
            } catch (const db::DriverError&) {
                out_ << table.name << ": not in the source, not copied\n";
                continue;
            }
            for (const SchemaColumn& column : table.columns) {
                if (inSource.count(column.name) && inTarget.count(column.name))
                    plan.columns.push_back(&column);
                else
                    out_ << table.name << "." << column.name << ": not in the "
                         << (inSource.count(column.name) ? "target" : "source") << ", not copied\n";
            }
            // Looks only among the shared columns: a key that one side lacks leaves plan.key null,
            // and the table is then read and written in one piece.
            for (const SchemaColumn* column : plan.columns)
                if (column->key)
                    plan.key = column;
            const std::string count = "SELECT COUNT(*) FROM ";
            plan.sourceRows = countOf(source_, count + name(source_, plan), {});
            plan.targetRows = countOf(target_, count + name(target_, plan), {});
            if (plan.targetRows > 0)
                full.push_back(table.name + " (" + std::to_string(plan.targetRows) + ")");
            plans_.push_back(plan);
        }
        // Decided after the loop, so that the message can name every table that holds rows, each
        // with its count.
        if (!full.empty() && !options_.append) {
            err_ << "korvane-dbtool: the target holds rows:";
            for (const std::string& table : full) err_ << " " << table;
            err_ << "\ncopy fills a database that init made and nothing wrote to; --append adds "
                    "to it, and completes a copy that was cut off\n";
            return false;
        }
        return true;
    }

    // The rows of the table on one side, batch after batch: by key where
    // there is one, so that no batch is read twice; otherwise in one read.
    void readBatches(db::Connection& connection, const Plan& plan,
                     const std::function<void(db::ResultSet&)>& onBatch) {
        const db::Dialect& dialect = connection.dialect();
        const std::string tail = columnList(plan) + " FROM " + name(connection, plan);
        if (!plan.key) {
            auto result = connection.execute("SELECT " + tail, {});
            onBatch(*result.rows);
            return;
        }
        const int batch = static_cast<int>(options_.batch);
        std::optional<db::DbValue> last;
        for (;;) {
            const std::string where = last ? " WHERE " + plan.key->name + " > ?" : "";
            auto result = connection.execute(
                dialect.limitSelect(batch, tail + where + " ORDER BY " + plan.key->name),
                last ? db::DbParams{*last} : db::DbParams{});
            db::ResultSet& rows = *result.rows;
            if (rows.rowCount() == 0)
                return;
            onBatch(rows);
            rows.first();
            for (std::size_t i = 1; i < rows.rowCount(); ++i) rows.next();
            last = valueOf(rows, rows.column(plan.key->name), plan.key->kind);
            if (rows.rowCount() < options_.batch)
                return;
        }
    }

    // The keys of the batch that the target has already.
    std::set<std::string> presentKeys(const Plan& plan, db::ResultSet& rows) {
        std::set<std::string> present;
        std::string marks;
        db::DbParams keys;
        const std::size_t key = rows.column(plan.key->name);
        for (rows.first(); !rows.eof(); rows.next()) {
            marks += marks.empty() ? "?" : ", ?";
            keys.push_back(valueOf(rows, key, plan.key->kind));
        }
        auto result = target_.execute("SELECT " + plan.key->name + " FROM " + name(target_, plan) +
                                          " WHERE " + plan.key->name + " IN (" + marks + ")",
                                      keys);
        for (auto& found = *result.rows; !found.eof(); found.next())
            present.insert(normalizedKey(found, 0, plan));
        return present;
    }

    // Used for the keys found in the target and for the source rows tested against them, so that
    // the two match although the databases may print them differently: an integer key "007" and 7
    // both become "7".
    std::string normalizedKey(const db::ResultSet& rows, std::size_t i, const Plan& plan) const {
        std::string text;
        appendNormalized(text, rows, i, plan.key->kind);
        return text;
    }

    bool identityColumn(const Plan& plan) const {
        for (const SchemaColumn* column : plan.columns)
            if (column->identity)
                return true;
        return false;
    }

    void begin(const Plan& plan) {
        // The transaction covers one batch, or the whole table where there is no key.
        target_.executeScript("BEGIN TRANSACTION");
        // SQL Server takes a value for an identity column only when asked to.
        if (target_.dialect().flavor() == db::Flavor::SqlServer && identityColumn(plan))
            target_.executeScript("SET IDENTITY_INSERT " + name(target_, plan) + " ON");
    }

    void commit(const Plan& plan) {
        // Must go off again before another table is copied: SQL Server allows IDENTITY_INSERT for
        // one table at a time in a session.
        if (target_.dialect().flavor() == db::Flavor::SqlServer && identityColumn(plan))
            target_.executeScript("SET IDENTITY_INSERT " + name(target_, plan) + " OFF");
        target_.executeScript("COMMIT");
    }

    // Errors are swallowed here, so that the failure that led to the rollback is the one reported.
    void rollback() {
        try {
            target_.executeScript("ROLLBACK");
        } catch (const db::DriverError&) {
        }
    }

    // Inserts the rows not skipped, several rows a statement: one round trip
    // per row would make a copy into a server several times slower. The
    // count inserted.
    long long insert(const Plan& plan, db::ResultSet& rows, const std::set<std::string>& skip) {
        const std::size_t width = plan.columns.size();
        // SQL Server takes at most 2100 parameters a statement.
        const std::size_t perStatement =
            std::max<std::size_t>(1, std::min<std::size_t>(100, 2000 / width));
        std::string tuple = "(";
        for (std::size_t i = 0; i < width; ++i) tuple += i ? ", ?" : "?";
        tuple += ")";
        const std::string head =
            "INSERT INTO " + name(target_, plan) + " (" + columnList(plan) + ") VALUES ";
        std::vector<std::size_t> index;
        for (const SchemaColumn* column : plan.columns) index.push_back(rows.column(column->name));
        const std::size_t key = plan.key ? rows.column(plan.key->name) : 0;
        long long inserted = 0;
        std::size_t pending = 0;
        db::DbParams params;
        auto flush = [&] {
            if (pending == 0)
                return;
            std::string sql = head + tuple;
            for (std::size_t i = 1; i < pending; ++i) sql += ", " + tuple;
            target_.execute(sql, params);
            inserted += static_cast<long long>(pending);
            progress_.advance(static_cast<long long>(pending));
            params.clear();
            pending = 0;
        };
        for (rows.first(); !rows.eof(); rows.next()) {
            if (interrupted)
                throw Interrupted{};
            if (plan.key && skip.count(normalizedKey(rows, key, plan)))
                continue;
            for (std::size_t i = 0; i < width; ++i)
                params.push_back(valueOf(rows, index[i], plan.columns[i]->kind));
            if (++pending == perStatement)
                flush();
        }
        flush();
        progress_.advance(static_cast<long long>(skip.size()));
        return inserted;
    }

    // Reads the whole table in the same batches as the copy. Because the checksum is a sum, it
    // does not matter how the rows are split or ordered.
    Summary summarize(db::Connection& connection, const Plan& plan) {
        Summary summary;
        std::string row;
        readBatches(connection, plan, [&](db::ResultSet& rows) {
            std::vector<std::size_t> index;
            for (const SchemaColumn* column : plan.columns)
                index.push_back(rows.column(column->name));
            for (rows.first(); !rows.eof(); rows.next()) {
                row.clear();
                for (std::size_t i = 0; i < plan.columns.size(); ++i)
                    appendNormalized(row, rows, index[i], plan.columns[i]->kind);
                summary.checksum += fnv1a(row);
                ++summary.rows;
            }
        });
        return summary;
    }

    // Gives true when the table is done and false when it was cut off, after the rollback and the
    // message. Each batch is one transaction, so what was committed stays and --append can go on
    // from there.
    bool copyTable(const Plan& plan) {
        progress_.start(plan.table->name, plan.sourceRows);
        long long copied = 0, skipped = 0;
        // True from the return of begin() to the return of commit(), so a commit that fails still
        // leads to a rollback.
        bool open = false;
        try {
            // Without a key, rows cannot be matched one by one. A table that an earlier run copied
            // is therefore recognised by its row count and checksum as a whole, and not inserted a
            // second time.
            if (!plan.key && plan.targetRows > 0 &&
                summarize(source_, plan) == summarize(target_, plan)) {
                progress_.finish(plan.table->name + ": " + std::to_string(plan.sourceRows) +
                                 " rows, all there already");
                return true;
            }
            readBatches(source_, plan, [&](db::ResultSet& rows) {
                if (interrupted)
                    throw Interrupted{};
                // Asked only if the target held rows at planning time; otherwise the empty set
                // makes insert() take every row.
                const std::set<std::string> present = plan.key && plan.targetRows > 0
                                                          ? presentKeys(plan, rows)
                                                          : std::set<std::string>{};
                begin(plan);
                open = true;
                const long long inserted = insert(plan, rows, present);
                commit(plan);
                open = false;
                // Added only after the commit, so the count in the cut-off message leaves out rows
                // that were rolled back.
                copied += inserted;
                skipped += static_cast<long long>(present.size());
            });
            // Comes after the last batch because it reads the highest id in the target.
            advanceIdentity(plan);
        } catch (const Interrupted&) {
            if (open)
                rollback();
            cutOff(plan, copied, "interrupted");
            return false;
        } catch (const db::DriverError& e) {
            if (open)
                rollback();
            cutOff(plan, copied, e.platform + e.description.value_or("(null)"));
            return false;
        }
        std::string line = plan.table->name + ": " + std::to_string(copied) + " rows copied";
        if (skipped > 0)
            line += ", " + std::to_string(skipped) + " there already";
        progress_.finish(line);
        return true;
    }

    // PostgreSQL's identity columns draw from a sequence that rows inserted
    // with their ids do not move; the server's next insert would take an id
    // that is taken.
    void advanceIdentity(const Plan& plan) {
        if (target_.dialect().flavor() != db::Flavor::PostgreSQL)
            return;
        for (const SchemaColumn* column : plan.columns) {
            if (!column->identity)
                continue;
            std::string table = plan.table->name, key = column->name;
            for (char& c : table)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // pg_get_serial_sequence takes the column name literally, while a name created without
            // quotes is stored in lower case.
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The false makes the next id exactly the value set: with ids up to 41 the sequence is
            // set to 42 and the next insert gets 42. An empty table gives 0 + 1 = 1.
            target_.execute("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(MAX(" +
                                column->name + "), 0) + 1 FROM " + name(target_, plan) +
                                "), false)",
                            {table, key});
        }
    }

    // Closes the progress display before writing the message. The reason may be a driver's text
    // that repeats parts of the connection string, hence the redaction.
    void cutOff(const Plan& plan, long long copied, const std::string& reason) {
        progress_.finish("");
        err_ << "korvane-dbtool: the copy was cut off in " << plan.table->name << " after "
             << copied << " of " << plan.sourceRows << " rows: " << db::redact(reason, secrets_)
             << "\n"
             << (plan.key ? "the batches copied so far stay in the target"
                          : "nothing of this table stays in the target (it goes in one piece)")
             << "; the same command with --append copies the rest\n";
    }

    // Reads every planned table again from both sides and does not rely on the counts kept while
    // copying. Tables and columns that plan() left out are not compared. It goes on after a
    // difference, so that all differing tables are listed.
    int compare() {
        out_ << "comparing the row counts and checksums of both sides\n" << std::flush;
        bool same = true;
        for (const Plan& plan : plans_) {
            const Summary from = summarize(source_, plan);
            const Summary to = summarize(target_, plan);
            if (from == to) {
                out_ << plan.table->name << ": " << from.rows << " rows, checksum "
                     << hex(from.checksum) << ", the same in both\n";
                continue;
            }
            same = false;
            out_ << plan.table->name << ": DIFFERENT: the source has " << from.rows
                 << " rows (checksum " << hex(from.checksum) << "), the target " << to.rows
                 << " (checksum " << hex(to.checksum) << ")\n";
        }
        if (same) {
            out_ << "copy complete: every table the same in both databases\n";
            return 0;
        }
        out_ << "copy complete, but tables differ"
             << (options_.append ? " (with --append the target may hold rows of its own)" : "")
             << "\n";
        return 1;
    }

    const std::vector<std::string> secrets_;  // never part of a message
    db::Connection& source_;
    db::Connection& target_;
    const CopyOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    Progress progress_;
    // Filled by plan() and not changed afterwards; run() and compare() hold references into it
    // while they work.
    std::vector<Plan> plans_;
};

}  // namespace

// Gives 2 for a batch size out of range, 1 for a copy refused, cut off or found different, and 0
// when both sides agree.
int copyDatabase(const CopyOptions& options, std::ostream& out, std::ostream& err, bool terminal) {
    if (options.batch < 1 || options.batch > 1000) {
        err << "korvane-dbtool: a batch is 1 to 1000 rows\n";
        return 2;
    }
    db::ConnectionSpec from, to;
    try {
        from = db::readDataLinkFile(options.from);
        to = db::readDataLinkFile(options.to);
    } catch (const db::DataLinkError& e) {
        err << "korvane-dbtool: " << e.reason << "\n";
        return 1;
    }
    std::error_code ignored;
    // Only SQLite databases can be told apart by their files, so other pairs are not tested here.
    if (from.kind == db::DriverKind::SQLite && to.kind == db::DriverKind::SQLite &&
        std::filesystem::weakly_canonical(from.sqlitePath, ignored) ==
            std::filesystem::weakly_canonical(to.sqlitePath, ignored)) {
        err << "korvane-dbtool: the source and the target are the same database\n";
        return 1;
    }
    // Gathered before connecting, because a failed connection is already reported through
    // redact().
    std::vector<std::string> secrets = from.secrets;
    secrets.insert(secrets.end(), to.secrets.begin(), to.secrets.end());
    try {
        auto source = db::connect(from);
        auto target = db::connect(to);
        Copier copier(*source, *target, options, secrets, out, err, terminal);
        const int status = copier.run();
        source->close();
        target->close();
        return status;
    } catch (const db::DriverError& e) {
        // Reached by errors from connecting, counting rows and the final comparison; those raised
        // while a table is copied are handled in copyTable.
        err << "korvane-dbtool: "
            << db::redact(e.platform + e.description.value_or("(null)"), secrets) << "\n";
    } catch (const mox::Exception& e) {
        err << "korvane-dbtool: " << db::redact(e.message(), secrets) << "\n";
    }
    return 1;
}

}  // namespace dbtool
