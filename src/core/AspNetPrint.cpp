#include "core/AspNetPrint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "mox/Exception.h"
#include "mox/Log.h"

namespace core {
namespace {

std::string WindowsLineEnds(std::string_view text) {
    // The text ends at the first NUL, if there is one. After that "a\nb" becomes "a\r\nb".
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

int WritePageFile(const std::string& path, std::string_view pageText) {
    const std::string contents = WindowsLineEnds(pageText);
    // The temporary file lies beside the target because rename() cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    // mkstemp makes the file private; the page is meant for other programs.
    ::fchmod(fd, 0644);
    int error = 0;
    // A write of 0 bytes may leave errno at 0, which would read as success; EIO stands in.
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    // After a failure the target is unchanged and only the temporary file needs removing.
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

void AspNetPrint(CommandContext& ctx, const protocol::KV_AspNetPrint_Request& request,
                 protocol::KV_AspNetPrint_Reply&, mox::String_T&) {
    const std::string& path = ctx.paths.printPageFile;
    mox::Log::message("%s", path.c_str());
    // The client is always told "0"; a failed write is only the server's to
    // see.
    if (int error = WritePageFile(path, request.page_text)) {
        mox::Log::error("\t [AspNetPrint] %s: %s", path.c_str(),
                        mox::getErrorString(error).c_str());
        mox::Log::whistle(false);
    }
}

}  // namespace core
