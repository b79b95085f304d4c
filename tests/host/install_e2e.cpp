// The installed tree: `cmake --install` into a folder of the test's own, then
// the steps of README's service section there: the example settings and the
// version file next to the executable, a work directory with a database made
// by the installed korvane-dbtool, and the installed server answering a
// version check over a real socket.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "cli/ClientSession.h"

namespace fs = std::filesystem;
using korvane::test::ServerProcess;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example settings with [Korvane Server] Port set to port.
std::string WithPort(const std::string& ini, uint16_t port) {
    std::istringstream in(ini);
    std::string out, section;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[", 0) == 0)
            section = line;
        if (section == "[Korvane Server]" && line.rfind("Port=", 0) == 0)
            line = "Port=" + std::to_string(port);
        out += line + "\n";
    }
    return out;
}

TEST_F(ServerProcess, InstalledServerRunsFromTheInstalledTree) {
    const fs::path prefix = dir / "opt korvane";
    std::string output;
    ASSERT_EQ(runCommand(std::string("'") + KORVANE_CMAKE + "' --install '" + KORVANE_BINARY_DIR +
                             "' --prefix '" + prefix.string() + "'",
                         output),
              0)
        << output;
    const fs::path bin = prefix / "bin";
    const fs::path share = prefix / "share/korvane";
    for (const fs::path& file :
         {bin / "korvane-server", bin / "korvane-cli", bin / "korvane-dbtool", share / "sqlite.sql",
          share / "postgresql.sql", share / "sqlserver.sql", share / "korvane-server.ini",
          share / "QueryCurrentVersion.xml"})
        EXPECT_TRUE(fs::exists(file)) << file << "\n" << output;

    const uint16_t port = korvane::test::FreePort();
    std::ofstream(bin / "korvane-server.ini")
        << WithPort(ReadFile(share / "korvane-server.ini"), port);
    fs::copy_file(share / "QueryCurrentVersion.xml", bin / "QueryCurrentVersion.xml");
    const fs::path work = dir / "work";
    fs::create_directories(work);
    std::ofstream(work / "Ostrel.udl") << "[oledb]\nProvider=SQLite;Data Source=korvane.db\n";
    ASSERT_EQ(runProgram(bin / "korvane-dbtool", {"init", "--udl", (work / "Ostrel.udl").string()},
                         {}, output),
              0)
        << output;

    FILE* out = nullptr;
    const pid_t pid =
        startProgram(bin / "korvane-server", {}, {"KORVANE_WORKDIR=" + work.string()}, out);
    std::string seen;
    const bool listening = waitForLine(out, "listening on 127.0.0.1:" + std::to_string(port), seen);
    EXPECT_TRUE(listening) << seen;
    if (listening) {
        korvane::KorvaneClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", port, 5000));
        korvane::ClientSession session(std::move(client));
        auto reply = session.call(3, {{"client_version", "1.0.0"}}, 10000);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)["up_to_date"], true) << reply->dump();
        EXPECT_EQ((*reply)["current_version"], "1.0.0") << reply->dump();
    }
    kill(pid, listening ? SIGTERM : SIGKILL);
    seen += readAll(out);
    fclose(out);
    EXPECT_EQ(exitCode(pid), 0) << seen;
    // What the server writes stays in the work directory.
    EXPECT_TRUE(fs::exists(work / "log")) << seen;
    EXPECT_TRUE(fs::exists(work / "korvane.lock"));
    EXPECT_FALSE(fs::exists(bin / "log"));
    EXPECT_EQ(seen.find("cannot be read"), std::string::npos) << seen;
}

}  // namespace
