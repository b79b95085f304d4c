/*
 * Appends log lines to the file of their local day and limits both the size of a file and the
 * number of days kept. append() turns the line's time into a day number and, when that differs
 * from day_, has openDay() close the old file, remove outdated ones and open the new one. bytes_
 * and capped_ describe the file now open and are set afresh at each switch. After CapReached the
 * caller is expected to call appendCapNotice(); problems are left in problem_ until takeProblem()
 * collects them.
 */
#include "mox/DailyLogFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace mox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "korvane_";
constexpr std::string_view kSuffix = ".log";

std::tm LocalFields(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Counts calendar days with no time zone: 1970-01-02 gives 1. Neighbouring local dates differ by
// exactly 1 even when a clock change makes a day 23 or 25 hours long.
int64_t DayNumber(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day))
        .time_since_epoch()
        .count();
}

// Empty text is refused too, so the std::stoi calls below get at least one digit and cannot throw.
bool Digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

// The day of a file named korvane_YYYY-MM-DD.log; false for any other name.
bool DayOfFileName(std::string_view name, int64_t& dayNumber) {
    // The exact length, 8 + 10 + 4 = 22, comes first: it makes the fixed positions used on date
    // valid.
    if (name.size() != kPrefix.size() + 10 + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return false;
    const std::string_view date = name.substr(kPrefix.size(), 10);
    if (date[4] != '-' || date[7] != '-' || !Digits(date.substr(0, 4)) ||
        !Digits(date.substr(5, 2)) || !Digits(date.substr(8, 2)))
        return false;
    const int year = std::stoi(std::string(date.substr(0, 4)));
    const unsigned month = static_cast<unsigned>(std::stoi(std::string(date.substr(5, 2))));
    const unsigned day = static_cast<unsigned>(std::stoi(std::string(date.substr(8, 2))));
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month),
                                          std::chrono::day(day)};
    // Digits alone would let through a date such as 2026-02-30.
    if (!ymd.ok())
        return false;
    dayNumber = DayNumber(year, month, day);
    return true;
}

}  // namespace

DailyLogFile::DailyLogFile(DailyLogOptions options) : options_(std::move(options)) {}

DailyLogFile::~DailyLogFile() {
    closeFile();
}

std::string DailyLogFile::FileNameFor(int year, unsigned month, unsigned day) {
    char name[32];
    std::snprintf(name, sizeof name, "korvane_%04d-%02u-%02u.log", year, month, day);
    return name;
}

int64_t DailyLogFile::LocalDayNumber(std::chrono::system_clock::time_point when) {
    // Most lines share their second with the one before.
    thread_local std::time_t lastSecond = -1;
    // Both values are kept per thread, so this static function needs no lock for them.
    thread_local int64_t lastDay = 0;
    const std::time_t second = std::chrono::system_clock::to_time_t(when);
    if (second == lastSecond)
        return lastDay;
    const std::tm tm = LocalFields(when);
    lastSecond = second;
    // tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 11 mean December 2026.
    lastDay = DayNumber(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                        static_cast<unsigned>(tm.tm_mday));
    return lastDay;
}

DailyLogFile::Outcome DailyLogFile::append(std::chrono::system_clock::time_point when,
                                           std::string_view line) {
    const int64_t day = LocalDayNumber(when);
    // Any other day switches the file, an earlier one included; the earlier file is then
    // continued, not overwritten.
    if (day != day_)
        openDay(day);
    if (capped_ || !file_)
        return Outcome::NoFile;
    // With a cap of 10000 and a line of 100 bytes, the line is written while bytes_ is at most
    // 9388 (9388 + 100 + 512 = 10000) and refused from 9389 on.
    if (bytes_ + line.size() + kCapNoticeReserve > options_.maxFileBytes) {
        // Later lines stop at the capped_ test above, so CapReached is returned once per opened
        // file and the notice is not repeated.
        capped_ = true;
        return Outcome::CapReached;
    }
    const std::size_t written = std::fwrite(line.data(), 1, line.size(), file_);
    bytes_ += written;
    return written == line.size() ? Outcome::Written : Outcome::NoFile;
}

void DailyLogFile::appendCapNotice(std::string_view line) {
    if (!file_)
        return;
    if (line.size() > kCapNoticeReserve)
        line = line.substr(0, kCapNoticeReserve);
    // Lines taken by append() leave the reserve free, but a file already full when opened may have
    // less room than this line needs.
    if (bytes_ + line.size() > options_.maxFileBytes)
        return;
    bytes_ += std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed at once, since append() writes nothing more to a capped file that would push the
    // notice out of the buffer.
    std::fflush(file_);
}

void DailyLogFile::flush() {
    if (file_)
        std::fflush(file_);
}

// Leaves problem_ empty; a new failure replaces one that was not yet collected.
std::string DailyLogFile::takeProblem() {
    return std::exchange(problem_, {});
}

void DailyLogFile::closeFile() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void DailyLogFile::openDay(int64_t dayNumber) {
    closeFile();
    // Set before the open can fail, so append() does not try again for every line: after a
    // failure, lines of this day get NoFile until a line of another day arrives.
    day_ = dayNumber;
    capped_ = false;
    bytes_ = 0;
    std::error_code ec;
    // The result is not looked at here: if the folder is still missing, fopen below fails and
    // fills problem_.
    fs::create_directories(options_.directory, ec);
    removeOldFiles(dayNumber);

    const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(dayNumber))};
    path_ = options_.directory + "/" +
            FileNameFor(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                        static_cast<unsigned>(ymd.day()));
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) {
        problem_ = "cannot open the log file " + path_ + ": " + std::strerror(errno);
        return;
    }
    // Lines from an earlier start of the same day count towards the cap.
    const auto size = fs::file_size(path_, ec);
    bytes_ = ec ? 0 : static_cast<uint64_t>(size);
    // Without room for the notice the file counts as full from the start. append() then answers
    // NoFile, not CapReached, so problem_ carries the message instead.
    if (bytes_ + kCapNoticeReserve > options_.maxFileBytes) {
        capped_ = true;
        problem_ =
            "the log file " + path_ + " is full: the rest of the day goes to standard output only";
    }
}

void DailyLogFile::removeOldFiles(int64_t today) {
    if (options_.keepDays <= 0)
        return;
    // keepDays 7 on day 20000 gives 19994, which keeps the seven days 19994 to 20000.
    const int64_t oldestKept = today - (options_.keepDays - 1);
    std::error_code ec;
    for (fs::directory_iterator it(options_.directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        int64_t day = 0;
        const std::string name = it->path().filename().string();
        if (!DayOfFileName(name, day) || day >= oldestKept)
            continue;
        std::error_code typeError;
        // fs::remove would also delete an empty directory that bears such a name.
        if (!it->is_regular_file(typeError))
            continue;
        std::error_code removeError;
        // remove() returns false without an error when the file is already gone, which is no
        // problem to report.
        if (!fs::remove(it->path(), removeError) && removeError)
            problem_ = "cannot remove the old log file " + it->path().string() + ": " +
                       removeError.message();
    }
}

}  // namespace mox
