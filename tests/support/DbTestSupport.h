#pragma once
// Helpers of the database and tool tests: temporary folders, data-link files, the
// PostgreSQL settings that scripts/with-postgres exports and a log recorder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "mox/Log.h"

namespace dbtest {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-db-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A data-link file as Windows writes it: UTF-16LE with a byte-order mark.
inline std::string utf16leDataLink(const std::string& asciiInitString) {
    std::string text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" +
                       asciiInitString + "\r\n";
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

inline bool pgAvailable() {
    const char* flag = std::getenv("KORVANE_PG");
    return flag && std::string(flag) == "1";
}

inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Init string of the shared test cluster.
inline std::string pgInitString() {
    return "Provider=PostgreSQL;Data Source=" + env("PGHOST") +
           ";Initial Catalog=" + env("PGDATABASE") + ";User ID=" + env("PGUSER") +
           ";Extended Properties=\"port=" + env("PGPORT") + "\"";
}

#define KORVANE_REQUIRE_PG()                                                                    \
    do {                                                                                        \
        if (!dbtest::pgAvailable())                                                             \
            GTEST_SKIP() << "needs PostgreSQL: run under scripts/with-postgres (KORVANE_PG=1)"; \
    } while (0)

// Records every log line while alive.
class LogRecorder {
public:
    struct Line {
        mox::Log::Level level;
        std::string text;
    };
    LogRecorder() {
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, text});
        });
    }
    ~LogRecorder() { mox::Log::setObserver({}); }

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.level == mox::Log::Level::Error)
                out.push_back(l.text);
        return out;
    }
    int errorsStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : errors()) n += e.rfind(prefix, 0) == 0;
        return n;
    }
    bool contains(const std::string& part) const {
        for (const auto& l : lines())
            if (l.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace dbtest
