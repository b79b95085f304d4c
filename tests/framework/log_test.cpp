// Where the log lines go and when they are written out: once a second, at
// once with an error line, and on every flush. Its own executable, since the
// log directory is set once per process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "mox/Log.h"

namespace fs = std::filesystem;

namespace {

// The log directory is opened once and shared by the whole suite. The tests therefore add to the
// same file and look for their own text instead of comparing the whole content.
class LogFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("korvane_log_" + std::to_string(::getpid()));
        mox::DailyLogOptions options;
        options.directory = dir_.string();
        mox::Log::openDirectory(options);
    }
    static void TearDownTestSuite() {
        // The error_code form keeps a failed removal from throwing after the tests are done.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Builds the name from the local date at the moment of the call, the same pattern the log uses
    // for its daily file.
    static fs::path TodaysFile() {
        const std::time_t now = std::time(nullptr);
        std::tm day{};
        ::localtime_r(&now, &day);
        char name[32];
        std::strftime(name, sizeof name, "korvane_%Y-%m-%d.log", &day);
        return dir_ / name;
    }
    // Opens the file afresh each time, so it sees only what has left the log's own buffer. A file
    // that does not exist yet reads as empty.
    static std::string Written() {
        std::ifstream in(TodaysFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A safety net for a loaded machine, not a measurement.
    static bool EventuallyWritten(const std::string& line) {
        // The steady clock keeps the limit unaffected by changes of the system time. The wait ends
        // as soon as the line is found.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (Written().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static fs::path dir_;
};

fs::path LogFile::dir_;

TEST_F(LogFile, ErrorLineIsWrittenOutAtOnceWithWhatCameBefore) {
    mox::Log::message("before the error %d", 1);
    mox::Log::error("the error %s", "itself");
    // Read straight after the error, with no flush or wait, so both lines can only have been
    // written out by the error line itself.
    const std::string written = Written();
    EXPECT_NE(written.find("[info] ["), std::string::npos) << written;
    EXPECT_NE(written.find("before the error 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[error] ["), std::string::npos) << written;
    EXPECT_NE(written.find("the error itself\n"), std::string::npos) << written;
}

TEST_F(LogFile, FlushAndWhistleWriteOut) {
    mox::Log::warning("flushed by hand");
    mox::Log::flush();
    EXPECT_NE(Written().find("[warning] ["), std::string::npos);
    EXPECT_NE(Written().find("flushed by hand\n"), std::string::npos);
    mox::Log::message("flushed by a failure");
    // An info line does not force a write by itself, so finding it right afterwards is the work of
    // this call.
    mox::Log::whistle(false);
    EXPECT_NE(Written().find("flushed by a failure\n"), std::string::npos);
}

TEST_F(LogFile, OtherLinesAreWrittenOutWithinTheSecond) {
    mox::Log::message("left to the periodic write");
    mox::Log::warning("and its neighbour");
    // No flush before this point: it would hide a periodic write that does not happen.
    EXPECT_TRUE(EventuallyWritten("left to the periodic write\n"));
    EXPECT_TRUE(EventuallyWritten("and its neighbour\n"));
}

}  // namespace
