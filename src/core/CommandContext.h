#pragma once
// What a command handler works with: the database session, the list of
// logged-in users, the reference caches, the files next to the executable,
// and the connection the request came over. The dispatcher builds one per
// command on the service thread.
//
// Every handler has the form
//   void Handler(CommandContext& ctx, const Request& request, Reply& reply,
//                mox::String_T& errorText);
// It fills the reply and may set errorText, which the dispatcher copies into
// the reply's error text field. A handler that needs more (options, a lock
// shared with another family, a sender) is a const member of its family's
// object, which the host builds with exactly that (core/HandlerObjects.h);
// nothing else travels in the context.

#include <cstdint>
#include <memory>
#include <string>

#include "mox/String.h"

namespace db {
class Ostrel_QueryFromDB;
}  // namespace db
namespace core {
class ReferenceCaches;
class OffLaneWork;

class LoggedInUsers;

// The files handlers read and write, found once by the host at start-up.
struct ServerPaths {
    std::string moduleDirectory;  // the executable's directory, no trailing "/"
    std::string versionFile;      // QueryCurrentVersion.xml there
    std::string printPageFile;    // PrintHtml.txt there

    static ServerPaths InDirectory(const std::string& directory) {
        return {directory, directory + "/QueryCurrentVersion.xml", directory + "/PrintHtml.txt"};
    }
};

struct CommandContext {
    db::Ostrel_QueryFromDB& db;
    LoggedInUsers& users;
    core::ReferenceCaches& refs;
    const ServerPaths& paths;
    // Connection number of the connection the request came over. A request's
    // user id counts only for a user who logged in over this connection.
    uint32_t connectionNumber;
    // Address and port of that connection's client, for the log; may be empty.
    std::string peerAddress = {};
    // Where a handler may put work to run off the lanes (core/OffLaneWork.h);
    // none: it does the work itself. Set by the dispatcher for one call.
    std::unique_ptr<core::OffLaneWork>* offLane = nullptr;
};

}  // namespace core
