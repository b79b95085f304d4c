/*
 * Backs up a PostgreSQL database by running pg_dump as a child process. The connection string is
 * split into its password and the rest: the rest goes on the command line and into the hints
 * printed for the user, the password only into the child's environment. The dump is written under
 * a temporary name and renamed once pg_dump has exited with status 0. Each failure is told on err
 * and gives status 1.
 */
#include "PgDump.h"

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace dbtool {
namespace {

// A libpq keyword value, in quotes with its quotes and backslashes escaped
// unless it is a plain word.
std::string quotedValue(const std::string& value) {
    // An empty value is not plain: without quotes nothing would stand after the equals sign, so it
    // is written as ''.
    bool plain = !value.empty();
    for (unsigned char c : value) plain = plain && (std::isalnum(c) || std::strchr("._-/:", c));
    if (plain)
        return value;
    std::string out = "'";
    for (char c : value) {
        // The value it's comes out as 'it\'s', the form libpq reads back.
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// A text as one word of a shell command line.
std::string shellWord(const std::string& text) {
    std::string out = "'";
    // Inside single quotes a shell knows no escape, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The connection without its password, and the password.
bool splitPassword(const std::string& conninfo, std::string& withoutPassword, std::string& password,
                   std::string& error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        // libpq allocates the message, so it is copied before being freed; it can be null when
        // memory ran out.
        error = message ? message : "the connection of the data-link file does not parse";
        PQfreemem(message);
        return false;
    }
    // The array ends with an entry whose keyword is null. Options the connection string does not
    // set have a null value and are left out.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        if (std::string(option->keyword) == "password") {
            password = option->val;
            continue;
        }
        if (!withoutPassword.empty())
            withoutPassword += ' ';
        withoutPassword += std::string(option->keyword) + "=" + quotedValue(option->val);
    }
    PQconninfoFree(options);
    return true;
}

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An unset PATH reads as empty, and the search then finds nothing.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace

int pgDump(const db::ConnectionSpec& spec, const std::string& file, std::ostream& out,
           std::ostream& err) {
    std::string conninfo, password, error;
    if (!splitPassword(spec.pgConninfo, conninfo, password, error)) {
        // The parser's message can quote parts of the connection string, so it is redacted before
        // it is shown.
        err << "korvane-dbtool: " << db::redact(error, spec.secrets) << "\n";
        return 1;
    }
    const std::string program = findOnPath("pg_dump");
    if (program.empty()) {
        err << "korvane-dbtool: pg_dump is not installed (Debian: apt-get install "
               "postgresql-client, of the server's major version or newer); with it, run\n"
               "  pg_dump --format=custom --file="
            << shellWord(file) << " --dbname=" << shellWord(conninfo) << "\n"
            << "with the password in PGPASSWORD or ~/.pgpass\n";
        return 1;
    }
    // Complete or not at all: a dump cut off leaves no file of the name.
    const std::string partial = file + ".partial";
    // Built before the fork, so that the child has only the pointers to collect. The strings must
    // outlive argv, which points into them.
    const std::vector<std::string> arguments = {program, "--format=custom", "--file=" + partial,
                                                "--dbname=" + conninfo};
    // Text still buffered goes out before anything pg_dump prints itself.
    out.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        err << "korvane-dbtool: cannot start pg_dump\n";
        return 1;
    }
    if (child == 0) {
        // Set after the fork, so this process's own environment stays without the password.
        if (!password.empty())
            ::setenv("PGPASSWORD", password.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv needs the closing null. It returns only on failure, and _exit(127) then ends the
        // child without running the parent's exit handlers; the parent sees a failed dump.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; the child is still running then, so wait again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and is reported as -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(partial.c_str());
        err << "korvane-dbtool: pg_dump failed (" << program << ", exit status "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "); no backup written\n";
        return 1;
    }
    // Both names are in one folder, so the rename replaces the target in one step.
    if (std::rename(partial.c_str(), file.c_str()) != 0) {
        err << "korvane-dbtool: cannot rename " << partial << " to " << file << "\n";
        return 1;
    }
    out << "backup written to " << file << " by pg_dump; put it back with\n"
        << "  pg_restore --clean --if-exists --no-owner --dbname=" << shellWord(conninfo) << " "
        << shellWord(file) << "\n";
    return 0;
}

}  // namespace dbtool
