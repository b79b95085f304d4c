#include "core/CheckVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "Olvane/FXml.h"
#include "mox/Log.h"

namespace core {
namespace {

enum class VersionFileState { Unreadable, Empty, NoAttribute, Found };

struct VersionFile {
    VersionFileState state = VersionFileState::Unreadable;
    mox::String_T current;
};

VersionFile ParseVersionFile(const std::string& path) {
    VersionFile out;
    Olvane::FXmlFile file;
    if (!file.Load(path))
        return out;
    Olvane::FXmlNode root = file.GetRoot();
    if (!root || !root.FirstChild()) {
        out.state = VersionFileState::Empty;
        return out;
    }
    Olvane::FXmlNode version = root.FindFirstChild("Version");
    if (!version || !version.GetAttribute("CurrentVersion", out.current)) {
        out.state = VersionFileState::NoAttribute;
        return out;
    }
    out.state = VersionFileState::Found;
    return out;
}

// What identifies one content of the file without reading it.
struct FileStamp {
    off_t size = 0;
    timespec modified{};
    nlink_t links = 0;

    static bool Of(int fd, FileStamp& stamp) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return false;
        stamp = {st.st_size, st.st_mtim, st.st_nlink};
        return true;
    }
    bool operator==(const FileStamp& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A file's time stamp moves in steps of the file system's clock, so a file
// written again within the same step, at the same size, would keep its
// stamp. A file changed this recently is therefore not remembered but read
// again at every check until it is older than that.
constexpr time_t kSettledSeconds = 2;

bool Settled(const timespec& modified) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - modified.tv_sec > kSettledSeconds;
}

// The version file as last read. Parsing it for every check cost more than
// the check itself, and so did looking its path up: the file is held open
// and asked for its stamp, which shows a change written into it; one that
// was replaced (renamed over) or removed has no links left, and the path is
// opened again.
class VersionFileCache {
public:
    ~VersionFileCache() { Close(); }

    VersionFile Read(const std::string& path) {
        std::lock_guard lock(mutex_);
        FileStamp stamp;
        if (fd_ >= 0 && path == path_ && FileStamp::Of(fd_, stamp) && stamp.links > 0 && valid_ &&
            stamp == stamp_)
            return content_;
        Close();
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || !FileStamp::Of(fd_, stamp)) {
            Close();
            return {};
        }
        // Parsed after the stamp was taken: a change in between shows as a
        // new stamp at the next check.
        content_ = ParseVersionFile(path);
        valid_ = Settled(stamp.modified);
        path_ = path;
        stamp_ = stamp;
        return content_;
    }

private:
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        valid_ = false;
    }

    std::mutex mutex_;  // protects the members below
    int fd_ = -1;
    bool valid_ = false;
    std::string path_;
    FileStamp stamp_;
    VersionFile content_;
};

VersionFileCache& Cache() {
    static VersionFileCache cache;
    return cache;
}

}  // namespace

void CheckVersionAgainst(const std::string& versionFile,
                         const protocol::KV_CheckVersion_Request& request,
                         protocol::KV_CheckVersion_Reply& reply) {
    // On every early stop the reply keeps its defaults and is sent anyway; the
    // client learns nothing more than "not up to date".
    const VersionFile file = Cache().Read(versionFile);
    const char* failure = nullptr;
    switch (file.state) {
        case VersionFileState::Unreadable:
            failure = "[PF]QueryCurrentVersionConfigFile 读取失败！";
            break;
        case VersionFileState::Empty:
            failure = "[PF]QueryCurrentVersionConfigFile为空！";
            break;
        case VersionFileState::NoAttribute:
            failure = "[PF]无CurrentVersion此Attribute！";
            break;
        case VersionFileState::Found:
            break;
    }
    if (failure) {
        mox::Log::error("%s", failure);
        mox::Log::whistle(false);
        return;
    }
    reply.up_to_date = request.client_version == file.current;
    reply.current_version = file.current;
}

void CheckVersion(CommandContext& ctx, const protocol::KV_CheckVersion_Request& request,
                  protocol::KV_CheckVersion_Reply& reply) {
    CheckVersionAgainst(ctx.paths.versionFile, request, reply);
}

}  // namespace core
