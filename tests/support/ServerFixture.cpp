#include "ServerFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "mox/String.h"

namespace fs = std::filesystem;

namespace korvane::test {
namespace {

// Replaces earlier content, which the start attempts rely on when they rewrite the ini file with
// another port.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Runs a program and waits for it; true when it exited with 0.
bool RunProgram(const std::vector<std::string>& args, std::string& output) {
    // Each argument goes to the shell in single quotes. A quote inside closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string command;
    for (const auto& a : args) {
        command += '\'';
        for (char c : a) {
            if (c == '\'')
                command += "'\\''";
            else
                command += c;
        }
        command += "' ";
    }
    // Joins error output to the same pipe, so a failing tool's message reaches the caller's text.
    command += "2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    // Reads to the end before closing; closing early could kill the program with a broken pipe and
    // hide its real result.
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    // The wait status is 0 only for a normal exit with code 0, so death by a signal counts as
    // failure too.
    return ::pclose(pipe) == 0;
}

// Test data only; the server itself never builds statements this way.
std::string SqlLiteral(std::string_view text) {
    // Doubles each single quote, as SQL requires: a'b becomes 'a''b'.
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

}  // namespace

// Binds to port 0 so that the system picks an unused port, then reads the number back. The port is
// not reserved once the socket is closed.
uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    ::close(fd);
    return ntohs(address.sin_port);
}

fs::path BuiltBinary(const std::string& relativePath) {
    return fs::path(KORVANE_BINARY_DIR) / relativePath;
}

// A negative offset gives a past time, -3600 being an hour ago. The server inherits this process's
// environment, so both use the same time zone setting.
std::string LocalTimeText(long long offsetSeconds) {
    std::time_t t = std::time(nullptr) + offsetSeconds;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::vector<std::string> SeedUsersSql() {
    std::vector<std::string> sql;
    for (const TestUser& u : {kAdmin, kClerk, kQuoted}) {
        // SqlLiteral brings its own quotes, hence the bare %s. Its temporaries live until the full
        // expression ends, so the c_str() pointers stay valid during the formatting.
        sql.push_back(mox::String_T::printf(
            "INSERT INTO backend_MemberManagement_ToolUser (Userid, Account, Password, Authority, "
            "Repertory) VALUES (%d, %s, %s, %d, %d)",
            u.uid, SqlLiteral(u.account).c_str(), SqlLiteral(u.password).c_str(), u.authority,
            u.repertory));
    }
    sql.push_back(std::string("INSERT INTO backend_Fennick_Repertory (RepertoryID, RepertoryName) "
                              "VALUES (1, '") +
                  kWarehouse1 + "'), (2, '" + kWarehouse2 + "')");
    return sql;
}

// Already includes the user and warehouse rows, so pass this list or the one from SeedUsersSql,
// not both.
std::vector<std::string> SeedShopSql() {
    std::vector<std::string> sql = SeedUsersSql();
    sql.push_back(
        "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES ('sf', '顺丰', "
        "1)");
    sql.push_back(
        "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, price) "
        "VALUES ('I-RED', '红色杯', 'real', 'sf', 30)");
    return sql;
}

// Stops at the first failing statement and throws with its text. No transaction is opened here, so
// the statements before it stay applied.
void ServerFixture::RunSql(const fs::path& database, const std::vector<std::string>& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string());
    }
    for (const auto& statement : sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free, which releases the message.
            std::string text = error ? error : "?";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error(statement + ": " + text);
        }
    }
    sqlite3_close(db);
}

ServerFixture::ServerFixture(ServerOptions options) {
    std::string pattern = (fs::temp_directory_path() / "korvane-e2e-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself. dir_ is set only after success, so
    // the destructor has nothing to remove if this fails.
    if (!::mkdtemp(pattern.data())) {
        startError_ = "mkdtemp failed";
        return;
    }
    dir_ = pattern;
    const fs::path binary = dir_ / "korvane-server";
    fs::copy_file(BuiltBinary("src/host/korvane-server"), binary);
    WriteFile(dir_ / "QueryCurrentVersion.xml",
              "<?xml version=\"1.0\"?>\n<Client>\n  <Version CurrentVersion=\"2.4.1\"/>\n"
              "</Client>\n");
    // Without a database the path points into a directory not created here, so SQLite cannot
    // quietly make an empty file there.
    database_ = dir_ / (options.withDatabase ? "korvane.db" : "missing/korvane.db");
    WriteFile(dir_ / "Ostrel.udl",
              "[oledb]\n; Everything after this line is an OLE DB initstring\n"
              "Provider=SQLite;Data Source=" +
                  database_.string() + "\n");

    if (options.withDatabase) {
        const fs::path dbtool = BuiltBinary("src/tools/dbtool/korvane-dbtool");
        try {
            std::string out;
            std::vector<std::string> init{dbtool.string(), "init", "--udl",
                                          (dir_ / "Ostrel.udl").string()};
            if (options.demoData)
                init.push_back("--demo");
            if (!RunProgram(init, out)) {
                startError_ = "korvane-dbtool init failed: " + out;
                return;
            }
            // The seed rows go in after init has prepared the database and before the server
            // starts.
            RunSql(database_, options.seedSql);
        } catch (const std::exception& e) {
            startError_ = e.what();
            return;
        }
    }

    // Written after the version and udl files, so an entry may replace those. The ini file is
    // written later still and overrides an entry of that name.
    for (const auto& [relative, content] : options.files) {
        std::error_code ec;
        fs::create_directories((dir_ / relative).parent_path(), ec);
        WriteFile(dir_ / relative, content);
    }

    // A port that was free a moment ago may be taken by the time the server
    // binds it; then the next attempt takes another.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
        // The old reader must be joined before launch() assigns a new thread, as assigning to a
        // joinable std::thread ends the program. Old output is cleared so that the start check
        // cannot match the previous attempt's lines, and outputClosed_ is reset because it would
        // cut every wait short.
        if (attempt > 0) {
            stop();
            if (reader_.joinable())
                reader_.join();
            std::lock_guard lock(mutex_);
            output_.clear();
            outputClosed_ = false;
        }
        port_ = FreePort();
        // extraIni follows directly after Port, so its lines belong to the same section until it
        // opens another.
        WriteFile(dir_ / "korvane-server.ini", "[Korvane Server]\nIP=127.0.0.1\nPort=" +
                                                   std::to_string(port_) + "\n" + options.extraIni);
        started_ = launch(binary);
    }
}

bool ServerFixture::launch(const fs::path& binary) {
    int fds[2];
    // Both pipe ends close on exec, while the dup2 copies on 1 and 2 stay open. The server thus
    // holds the write end only as its standard output and error.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        startError_ = "pipe failed";
        return false;
    }
    pid_ = ::fork();
    // The child leaves through _exit, which neither runs the test process's exit handlers nor
    // flushes its copied buffers.
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        if (::chdir(dir_.c_str()) != 0)
            ::_exit(127);
        ::setenv("KORVANE_WORKDIR", dir_.c_str(), 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is already closed here; otherwise the reader would never see the end
    // of the output. The reader owns fd and closes it.
    reader_ = std::thread([this, fd = fds[0]] { readOutput(fd); });

    const std::string address = "127.0.0.1:" + std::to_string(port_);
    const std::size_t startLine = waitForOutput("启动中央控制服务器网络端口(" + address + ")");
    if (startLine == std::string::npos) {
        startError_ = "no listen line; output:\n" + output();
        return false;
    }
    // The next line with the address says whether the listen worked
    // ("listening on …") or failed ("listen on … failed", the port taken
    // meanwhile: the caller starts again on another).
    const std::size_t outcome = waitForOutput(address, startLine);
    const std::string listened = "listening on " + address;
    if (outcome == std::string::npos || outcome < listened.size() ||
        output().compare(outcome - listened.size(), listened.size(), listened) != 0) {
        startError_ = "server does not listen; output:\n" + output();
        return false;
    }
    return true;
}

ServerFixture::~ServerFixture() {
    // Stopping comes first: the child's exit closes the pipe, which lets the reader finish and be
    // joined. The directory goes last, as the server works in it.
    stop();
    if (reader_.joinable())
        reader_.join();
    std::error_code ec;
    if (!dir_.empty())
        fs::remove_all(dir_, ec);
}

int ServerFixture::stop() {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // The process has ended, but the reader may not have read its last
    // lines yet: a test that looks at the output after the stop must find
    // them. Bounded, in case a program it started holds the pipe open.
    {
        std::unique_lock lock(mutex_);
        outputChanged_.wait_for(lock, std::chrono::seconds(5), [&] { return outputClosed_; });
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ServerFixture::readOutput(int fd) {
    char buf[4096];
    for (;;) {
        // Reads without the lock, so a silent server does not block those who look at the output.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        std::lock_guard lock(mutex_);
        if (n <= 0) {
            // Wakes waiters at once, since the text they wait for can no longer come.
            outputClosed_ = true;
            outputChanged_.notify_all();
            break;
        }
        output_.append(buf, static_cast<size_t>(n));
        outputChanged_.notify_all();
    }
    ::close(fd);
}

cli::KorvaneClient ServerFixture::connect(int timeoutMs) const {
    cli::KorvaneClient client;
    client.connect("127.0.0.1", port_, timeoutMs);
    return client;
}

std::string ServerFixture::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

// Returns the position just past the match, ready to be passed as from for the next search, or
// npos on timeout or when the output ends first. Text that has already arrived is found without
// waiting.
std::size_t ServerFixture::waitForOutput(std::string_view needle, std::size_t from,
                                         int timeoutMs) const {
    std::unique_lock lock(mutex_);
    std::size_t found = std::string::npos;
    outputChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Searches the gathered text, not just the newest piece, so a needle split between two
        // reads is found.
        if (from <= output_.size())
            found = output_.find(needle, from);
        return found != std::string::npos || outputClosed_;
    });
    return found == std::string::npos ? found : found + needle.size();
}

std::size_t ServerFixture::countInOutput(std::string_view needle) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Counts matches that do not overlap: "aa" occurs twice in "aaaa". The needle must not be
    // empty, because the search advances by its length.
    for (std::size_t at = output_.find(needle); at != std::string::npos;
         at = output_.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace korvane::test
