// The version file is remembered between checks, yet every change of it
// takes effect at the next check.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/CheckVersion.h"
#include "mox/Log.h"

namespace fs = std::filesystem;

namespace {

class VersionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ =
            fs::temp_directory_path() / ("korvane_version_" + std::to_string(::getpid()) + ".xml");
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            if (level == mox::Log::Level::Error)
                errors_.push_back(text);
        });
    }
    void TearDown() override {
        mox::Log::setObserver({});
        std::error_code ec;
        fs::remove(path_, ec);
        fs::remove(path_.string() + ".new", ec);
    }

    static std::string Document(const std::string& version) {
        return "<V><Version CurrentVersion=\"" + version + "\"/></V>";
    }
    // Rewrites the file in place (same inode).
    void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }
    // Replaces the file by a new one (another inode), as editors and
    // deployments do.
    void Replace(const std::string& text) {
        std::ofstream(path_.string() + ".new") << text;
        fs::rename(path_.string() + ".new", path_);
    }
    void SetModified(fs::file_time_type when) { fs::last_write_time(path_, when); }

    std::string Current() {
        protocol::KV_CheckVersion_Request request;
        request.client_version = "x";
        protocol::KV_CheckVersion_Reply reply;
        core::CheckVersionAgainst(path_.string(), request, reply);
        return reply.current_version;
    }

    fs::path path_;
    std::vector<std::string> errors_;
};

TEST_F(VersionFileTest, SettledFileIsReadAgainOnlyWhenItsStampChanges) {
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    Write(Document("1.0.0"));
    SetModified(anHourAgo);
    EXPECT_EQ(Current(), "1.0.0");

    // Same size, same time stamp, same inode: the file is not parsed again.
    Write(Document("2.0.0"));
    SetModified(anHourAgo);
    EXPECT_EQ(Current(), "1.0.0");

    struct Case {
        const char* change;
        const char* version;
        bool replace;
    };
    const Case cases[] = {
        {"time stamp", "3.0.0", false},
        {"size", "4.0.0-rc", false},
        {"inode", "5.0.0-rc", true},
    };
    auto modified = anHourAgo;
    for (const Case& c : cases) {
        if (c.replace)
            Replace(Document(c.version));
        else
            Write(Document(c.version));
        // Only the time stamp case moves it; the others keep the previous one.
        if (c.change == std::string("time stamp"))
            modified += std::chrono::seconds(1);
        SetModified(modified);
        EXPECT_EQ(Current(), c.version) << c.change;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(VersionFileTest, FreshlyWrittenFileIsReadAtEveryCheck) {
    // Written twice within the same tick of the file system's clock, at the
    // same size, the stamp may not change; the second content counts anyway.
    Write(Document("1.0.0"));
    EXPECT_EQ(Current(), "1.0.0");
    Write(Document("2.0.0"));
    EXPECT_EQ(Current(), "2.0.0");
}

TEST_F(VersionFileTest, EveryFailingCheckLogsItsLine) {
    struct Case {
        const char* text;  // nullptr: no file
        const char* error;
    };
    const Case cases[] = {
        {nullptr, "[PF]QueryCurrentVersionConfigFile 读取失败！"},
        {"<V><Version></V>", "[PF]QueryCurrentVersionConfigFile 读取失败！"},
        {"", "[PF]QueryCurrentVersionConfigFile为空！"},
        {"<?xml version=\"1.0\"?>", "[PF]QueryCurrentVersionConfigFile为空！"},
        {"<V/>", "[PF]QueryCurrentVersionConfigFile为空！"},
        {"<V><Other/></V>", "[PF]无CurrentVersion此Attribute！"},
    };
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(path_, ec);
        if (c.text) {
            Write(c.text);
            SetModified(anHourAgo);
        }
        errors_.clear();
        // Remembered or not, each check reports it.
        for (int check = 0; check < 2; ++check) EXPECT_EQ(Current(), "") << c.error;
        EXPECT_EQ(errors_, (std::vector<std::string>{c.error, c.error})) << c.error;
    }
}

}  // namespace
