/*
 * Exercises a dated log writer against a real scratch directory: the tests append lines at chosen
 * instants, then compare file contents, outcomes or directory listings. The date comes in with
 * each append, so a change of day needs no waiting and the system clock plays no part. The fixture
 * gives every test an empty directory of its own, and files put there beforehand stand for what
 * earlier runs left behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "mox/DailyLogFile.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// Noon local time of a date, so that no time zone moves it to another day.
system_clock::time_point LocalNoon(int year, int month, int day) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 2026-03-09 becomes 126, 2, 9.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // -1 lets mktime find out whether daylight saving applies; a fixed 0 would move noon by an
    // hour on summer dates.
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DailyLogFileTest : public ::testing::Test {
protected:
    // The process id and the test name keep runs side by side out of each other's files. The
    // fixture is built anew for each test, so the current test's name is known here.
    fs::path dir = fs::temp_directory_path() /
                   ("korvane_log_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        // An aborted run with the same process id may have left files that would spoil the
        // listings.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void touch(const std::string& name, const std::string& content = "x\n") {
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before the next step. An existing file of that name is replaced.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }
};

TEST_F(DailyLogFileTest, FileNameFollowsTheLocalDate) {
    EXPECT_EQ(mox::DailyLogFile::FileNameFor(2026, 1, 5), "korvane_2026-01-05.log");
    mox::DailyLogFile file({dir.string(), 0, UINT64_MAX});
    EXPECT_EQ(file.append(LocalNoon(2026, 3, 9), "one\n"), mox::DailyLogFile::Outcome::Written);
    file.flush();
    EXPECT_EQ(ReadAll(dir / "korvane_2026-03-09.log"), "one\n");
}

TEST_F(DailyLogFileTest, PastTheCapOneNoticeAndNothingMoreThatDay) {
    // Leaves 100 bytes for ordinary lines. Each line takes 31 with its newline: three make 93, a
    // fourth would make 124 and is refused.
    const uint64_t cap = mox::DailyLogFile::kCapNoticeReserve + 100;
    mox::DailyLogFile file({dir.string(), 0, cap});
    const std::string line(30, 'a');
    const auto day = LocalNoon(2026, 4, 1);
    using Outcome = mox::DailyLogFile::Outcome;
    EXPECT_EQ(file.append(day, line + "\n"), Outcome::Written);
    EXPECT_EQ(file.append(day, line + "\n"), Outcome::Written);
    EXPECT_EQ(file.append(day, line + "\n"), Outcome::Written);
    EXPECT_EQ(file.append(day, line + "\n"), Outcome::CapReached);
    file.appendCapNotice("full\n");
    // NoFile rather than CapReached: the cap is announced once a day, so a caller that answers
    // CapReached with a notice writes just one.
    EXPECT_EQ(file.append(day, "short\n"), Outcome::NoFile);
    file.flush();
    const std::string text = ReadAll(dir / "korvane_2026-04-01.log");
    EXPECT_EQ(text, line + "\n" + line + "\n" + line + "\nfull\n");
    EXPECT_LE(text.size(), cap);

    // The next day starts a file of its own, with the whole cap again.
    EXPECT_EQ(file.append(LocalNoon(2026, 4, 2), "next\n"), Outcome::Written);
    file.flush();
    EXPECT_EQ(ReadAll(dir / "korvane_2026-04-02.log"), "next\n");
}

TEST_F(DailyLogFileTest, EarlierLinesOfTheSameDayCountTowardsTheCap) {
    const uint64_t cap = mox::DailyLogFile::kCapNoticeReserve + 100;
    touch("korvane_2026-04-01.log", std::string(90, 'o'));
    mox::DailyLogFile file({dir.string(), 0, cap});
    // 90 bytes are there already and 21 more would make 111, over the 100 for ordinary lines,
    // although this object has written nothing yet.
    EXPECT_EQ(file.append(LocalNoon(2026, 4, 1), std::string(20, 'n') + "\n"),
              mox::DailyLogFile::Outcome::CapReached);

    // A file already at its cap takes nothing, and the problem is told once.
    touch("korvane_2026-04-03.log", std::string(cap, 'f'));
    // The outcome is not CapReached here, so no notice is asked for that would push the file past
    // its cap.
    EXPECT_EQ(file.append(LocalNoon(2026, 4, 3), "n\n"), mox::DailyLogFile::Outcome::NoFile);
    EXPECT_NE(file.takeProblem().find("is full"), std::string::npos);
    // Taking the problem also clears it, so a caller can poll without repeating itself.
    EXPECT_EQ(file.takeProblem(), "");
    EXPECT_EQ(fs::file_size(dir / "korvane_2026-04-03.log"), cap);
}

TEST_F(DailyLogFileTest, KeepDaysRemovesOldDailyFilesOnly) {
    // Near misses of the name pattern: a further suffix, a month and day without leading zeros, a
    // date that does not exist, another prefix, no date at all.
    const std::set<std::string> untouched = {
        "korvane_2026-05-01.log.gz", "korvane_2026-5-1.log", "korvane_2026-02-30.log",
        "other_2026-01-01.log",      "korvane.log",          "notes.txt",
    };
    for (const auto& name : untouched) touch(name);
    touch("korvane_2025-12-31.log");
    touch("korvane_2026-05-01.log");  // 10 days before the first line: goes
    touch("korvane_2026-05-02.log");  // 9 days before: stays with KeepDays 10
    touch("korvane_2026-05-11.log");
    fs::create_directory(dir / "korvane_2020-01-01.log");  // not a file: stays

    mox::DailyLogFile file({dir.string(), 10, UINT64_MAX});
    // Old files are gone once this append returns. Age counts from the date of the line, and that
    // day is itself one of the ten: May 2 to May 11.
    file.append(LocalNoon(2026, 5, 11), "today\n");
    std::set<std::string> expected = untouched;
    expected.insert({"korvane_2026-05-02.log", "korvane_2026-05-11.log", "korvane_2020-01-01.log"});
    EXPECT_EQ(names(), expected);

    // A change of day removes what has become too old since.
    file.append(LocalNoon(2026, 5, 12), "tomorrow\n");
    // With May 12 as the newest day the ten days begin at May 3, so May 2 drops out while May 11
    // stays.
    expected.erase("korvane_2026-05-02.log");
    expected.insert("korvane_2026-05-12.log");
    EXPECT_EQ(names(), expected);
}

TEST_F(DailyLogFileTest, KeepDaysOfZeroKeepsEveryFile) {
    touch("korvane_2001-01-01.log");
    // Zero means no age limit, not a limit of no days: a file 25 years older than the line stays.
    mox::DailyLogFile file({dir.string(), 0, UINT64_MAX});
    file.append(LocalNoon(2026, 5, 11), "today\n");
    EXPECT_EQ(names(), (std::set<std::string>{"korvane_2001-01-01.log", "korvane_2026-05-11.log"}));
}

TEST_F(DailyLogFileTest, AMissingFolderIsMade) {
    // Two levels are missing, so the parents have to be made as well.
    mox::DailyLogFile file({(dir / "sub" / "log").string(), 30, UINT64_MAX});
    EXPECT_EQ(file.append(LocalNoon(2026, 6, 1), "x\n"), mox::DailyLogFile::Outcome::Written);
    EXPECT_TRUE(fs::exists(dir / "sub" / "log" / "korvane_2026-06-01.log"));
}

}  // namespace
