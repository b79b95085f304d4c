#pragma once
// Server log: one line per call, to the console and, once a directory is set,
// to a daily file "<dir>/korvane_YYYY-MM-DD.log" (kept and capped as
// DailyLogOptions say). Every line carries time stamp, level and thread.
// Safe to call from any thread.
//
// Lines are not written out one by one, which would cost two system calls
// per line: they reach the console and the file at the latest a second after
// they were logged, at once with an error line, and on every flush(), which
// whistle(false) and the server's stop call.

#include <functional>
#include <string>
#include <string_view>

#include "mox/DailyLogFile.h"

namespace mox {

class Log {
public:
    enum class Level { Message, Warning, Error };

    static void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    // Marks the outcome of the step just logged; false after every failure.
    static void whistle(bool ok);
    // How many times whistle(false) was called in this process.
    static unsigned whistleCount();

    // Adds the daily files in options.directory (created when missing).
    // Called once at start.
    static void openDirectory(const DailyLogOptions& options);
    static void flush();

    // Test hook: every line (level, formatted text) is also handed to the
    // observer while it is installed. One observer at a time; it runs under
    // the log's lock, on the logging thread, and must not log itself.
    using Observer = std::function<void(Level, const std::string&)>;
    static void setObserver(Observer observer);

    static void write(Level level, std::string_view text);
};

}  // namespace mox
