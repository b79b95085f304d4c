#include "mox/Log.h"
#include "mox/LogBudget.h"

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>

#include "mox/DailyLogFile.h"
#include "mox/String.h"

namespace mox {
namespace {

constexpr auto kFlushInterval = std::chrono::seconds(1);
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v";

// Standard output without a write per line: lines collect here and go out
// when the buffer fills or the log is flushed. The log's own lock guards it.
class ConsoleSink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    ~ConsoleSink() override { writeOut(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        pending_.append(formatted.data(), formatted.size());
        if (pending_.size() >= kBufferBytes)
            writeOut();
    }
    void flush_() override { writeOut(); }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    void writeOut() {
        std::size_t done = 0;
        while (done < pending_.size()) {
            const ssize_t n =
                ::write(STDOUT_FILENO, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // nobody reads standard output: the file keeps the lines
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
    }

    std::string pending_;
};

// The daily files. A line that would pass the day's cap is replaced by a
// notice, which standard output gets too; so does every problem with the
// files, which cannot be written to them.
class DailyFileSink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    DailyFileSink(DailyLogOptions options, std::shared_ptr<spdlog::sinks::sink> console)
        : maxFileBytes_(options.maxFileBytes),
          consoleGetsEveryLine_(options.alsoStdout),
          file_(std::move(options)),
          console_(std::move(console)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        const auto outcome =
            file_.append(msg.time, std::string_view(formatted.data(), formatted.size()));
        if (outcome == DailyLogFile::Outcome::CapReached) {
            const std::string text = fmt::format(
                "the log file {} reached its limit of {} bytes: the rest of the day goes to "
                "standard output only",
                file_.currentPath(), maxFileBytes_);
            const spdlog::details::log_msg notice(msg.time, msg.source, msg.logger_name,
                                                  spdlog::level::warn, text);
            spdlog::memory_buf_t line;
            formatter_->format(notice, line);
            file_.appendCapNotice(std::string_view(line.data(), line.size()));
            console_->log(notice);
        } else if (!consoleGetsEveryLine_ &&
                   (outcome == DailyLogFile::Outcome::NoFile || msg.level >= spdlog::level::err)) {
            // Past the cap (or without a file) the line still goes somewhere,
            // and an error reaches the journal too.
            console_->log(msg);
        }
        const std::string problem = file_.takeProblem();
        if (!problem.empty())
            console_->log(spdlog::details::log_msg(msg.time, msg.source, msg.logger_name,
                                                   spdlog::level::err, problem));
    }
    void flush_() override { file_.flush(); }

private:
    uint64_t maxFileBytes_;
    bool consoleGetsEveryLine_;
    DailyLogFile file_;
    std::shared_ptr<spdlog::sinks::sink> console_;
};

struct LogState {
    std::mutex mutex;  // protects observer, dirty, stopping and the sinks of logger
    std::shared_ptr<spdlog::logger> logger;
    Log::Observer observer;
    // Lines are written out at the latest a second after they were logged,
    // at once for an error, and on every flush().
    bool dirty = false;
    bool stopping = false;
    std::condition_variable wanted;
    std::thread flusher;

    LogState() {
        logger = std::make_shared<spdlog::logger>("korvane", std::make_shared<ConsoleSink>());
        logger->set_pattern(kPattern);
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::err);
        flusher = std::thread([this] { flushWhileRunning(); });
    }

    ~LogState() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wanted.notify_all();
        flusher.join();
        logger->flush();
    }

    // Sleeps while nothing is written, so an idle process is not woken.
    void flushWhileRunning() {
        std::unique_lock lock(mutex);
        for (;;) {
            wanted.wait(lock, [this] { return dirty || stopping; });
            if (stopping)
                return;
            wanted.wait_for(lock, kFlushInterval, [this] { return stopping; });
            logger->flush();
            dirty = false;
        }
    }
};

LogState& state() {
    static LogState s;
    return s;
}

spdlog::level::level_enum toSpd(Log::Level level) {
    switch (level) {
        case Log::Level::Warning:
            return spdlog::level::warn;
        case Log::Level::Error:
            return spdlog::level::err;
        default:
            return spdlog::level::info;
    }
}

void writeV(Log::Level level, const char* fmt, va_list args) {
    String_T text;
    text.vformat(fmt, args);
    Log::write(level, text);
}

std::atomic<unsigned> whistles{0};

}  // namespace

void Log::write(Level level, std::string_view text) {
    if (!LogBudget::AdmitOnThisThread())
        return;
    auto& s = state();
    bool wake = false;
    {
        std::lock_guard lock(s.mutex);
        s.logger->log(toSpd(level), "{}", text);
        if (level == Level::Error) {
            s.dirty = false;  // flushed by the logger's flush_on
        } else if (!s.dirty) {
            s.dirty = true;
            wake = true;
        }
        if (s.observer)
            s.observer(level, std::string(text));
    }
    if (wake)
        s.wanted.notify_one();
}

void Log::message(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    writeV(Level::Message, fmt, args);
    va_end(args);
}

void Log::warning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    writeV(Level::Warning, fmt, args);
    va_end(args);
}

void Log::error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    writeV(Level::Error, fmt, args);
    va_end(args);
}

void Log::whistle(bool ok) {
    // A failure is written out at once, so that the line that reported it is
    // on disk even if the process dies next.
    if (!ok) {
        ++whistles;
        flush();
    }
}

unsigned Log::whistleCount() {
    return whistles.load();
}

void Log::openDirectory(const DailyLogOptions& options) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto console = s.logger->sinks().front();
    auto file = std::make_shared<DailyFileSink>(options, console);
    file->set_pattern(kPattern);
    s.logger->sinks().push_back(std::move(file));
    if (!options.alsoStdout)
        s.logger->sinks().erase(s.logger->sinks().begin());
}

void Log::flush() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.logger->flush();
    s.dirty = false;
}

void Log::setObserver(Observer observer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.observer = std::move(observer);
}

}  // namespace mox
