#pragma once
// The log's files: one a day, "<directory>/korvane_YYYY-MM-DD.log" by the
// local date of each line. Files of that name older than keepDays days are
// removed when the first file is opened and at every change of day; nothing
// else in the folder is touched. A day's file never grows past maxFileBytes:
// the line that would pass it is replaced by one line that says so (the
// caller formats it), and the rest of that day goes to no file.
//
// Not thread-safe: the log calls it under its own lock.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace mox {

struct DailyLogOptions {
    std::string directory;
    // Today's file and those of the keepDays - 1 days before it stay; 0 or
    // less keeps every file.
    int keepDays = 0;
    uint64_t maxFileBytes = UINT64_MAX;
    // False: every line is written once, to the file; standard output gets
    // only the errors and what no file can take (the cap's notice, the lines
    // past it, file problems).
    bool alsoStdout = true;
};

class DailyLogFile {
public:
    // Room kept below the cap for the line that reports it.
    static constexpr uint64_t kCapNoticeReserve = 512;

    explicit DailyLogFile(DailyLogOptions options);
    ~DailyLogFile();
    DailyLogFile(const DailyLogFile&) = delete;
    DailyLogFile& operator=(const DailyLogFile&) = delete;

    enum class Outcome {
        Written,
        // The line was not written: it would pass the cap. The caller
        // writes its notice with appendCapNotice(); the day's file is closed
        // to every other line.
        CapReached,
        // Not written: the day's file is full, or cannot be opened.
        NoFile,
    };
    // line is one formatted line with its newline; when gives its day.
    Outcome append(std::chrono::system_clock::time_point when, std::string_view line);
    // The line that says the cap was reached; fits in the reserve (longer
    // ones are cut).
    void appendCapNotice(std::string_view line);
    void flush();

    // The day's file name ("korvane_2026-12-18.log") for a local date.
    static std::string FileNameFor(int year, unsigned month, unsigned day);
    // The local date of a time point as days since the epoch of the civil
    // calendar (no time zone in it), for comparing days.
    static int64_t LocalDayNumber(std::chrono::system_clock::time_point when);

    const std::string& currentPath() const { return path_; }
    // The last failure to open or remove a file, for the log to report once.
    std::string takeProblem();

private:
    void openDay(int64_t dayNumber);
    void removeOldFiles(int64_t today);
    void closeFile();

    DailyLogOptions options_;
    std::FILE* file_ = nullptr;
    std::string path_;
    int64_t day_ = INT64_MIN;  // local day of file_; INT64_MIN before the first line
    uint64_t bytes_ = 0;       // size of the day's file
    bool capped_ = false;      // the day's file takes no more lines
    std::string problem_;
};

}  // namespace mox
