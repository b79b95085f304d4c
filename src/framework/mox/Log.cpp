#include "mox/Log.h"

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <mutex>

#include "mox/String.h"

namespace mox {
namespace {

struct LogState {
    std::mutex mutex;  // protects observer and the sink list of logger
    std::shared_ptr<spdlog::logger> logger;
    Log::Observer observer;

    LogState() {
        auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        logger = std::make_shared<spdlog::logger>("korvane", console);
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v");
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
    }
};

LogState& state() {
    static LogState s;
    return s;
}

spdlog::level::level_enum toSpd(Log::Level level) {
    switch (level) {
        case Log::Level::Warning: return spdlog::level::warn;
        case Log::Level::Error: return spdlog::level::err;
        default: return spdlog::level::info;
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
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.logger->log(toSpd(level), "{}", text);
    if (s.observer) s.observer(level, std::string(text));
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

unsigned Log::whistleCount() { return whistles.load(); }

void Log::openDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    try {
        auto file = std::make_shared<spdlog::sinks::daily_file_sink_mt>(dir + "/korvane.log", 0, 0);
        file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v");
        s.logger->sinks().push_back(file);
    } catch (const spdlog::spdlog_ex& e) {
        s.logger->error("cannot open the log directory {}: {}", dir, e.what());
    }
}

void Log::flush() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.logger->flush();
}

void Log::setObserver(Observer observer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.observer = std::move(observer);
}

}  // namespace mox
