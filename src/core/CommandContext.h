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
// the reply's error text field.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SerialLocks.h"
#include "mox/String.h"

class Ostrel_QueryFromDB;
class LoggedInUsers;
class ShipmentTextSender;
namespace core {
class ReferenceCaches;
class LoginThrottle;
class OffLaneWork;
}  // namespace core

// The files handlers read and write, found once by the host at start-up.
struct ServerPaths {
    std::string moduleDirectory;  // the executable's directory, no trailing "/"
    std::string versionFile;      // QueryCurrentVersion.xml there
    std::string printPageFile;    // PrintHtml.txt there

    static ServerPaths InDirectory(const std::string& directory) {
        return {directory, directory + "/QueryCurrentVersion.xml", directory + "/PrintHtml.txt"};
    }
};

// Item name -> whole-number correction of its units added and on hand in the
// stock overview: deployment data of the settings, in file order.
using StockCorrections = std::vector<std::pair<mox::String_T, int32_t>>;

struct CommandContext {
    Ostrel_QueryFromDB& db;
    LoggedInUsers& users;
    core::ReferenceCaches& refs;
    const ServerPaths& paths;
    // Connection number of the connection the request came over. A request's
    // user id counts only for a user who logged in over this connection.
    uint32_t connectionNumber;
    // Where shipment text messages go; none: they are not sent.
    ShipmentTextSender* texts = nullptr;
    const StockCorrections* corrections = nullptr;  // none when null

    const StockCorrections& stockCorrections() const {
        static const StockCorrections none;
        return corrections ? *corrections : none;
    }
    // Address and port of that connection's client, for the log; may be empty.
    std::string peerAddress = {};
    // The server's serial locks, shared by every lane; null in tests, which
    // then share one set of their own.
    core::SerialLocks* locks = nullptr;

    // Orders command 33 stores per transaction ([Database] ImportBatchRows).
    std::size_t importBatchRows = 1000;

    core::SerialLocks& serialLocks() const {
        static core::SerialLocks shared;
        return locks ? *locks : shared;
    }
    // The server's count of failed logins; none: logins are not limited.
    core::LoginThrottle* loginThrottle = nullptr;
    // Where a handler may put work to run off the lanes (core/OffLaneWork.h);
    // none: it does the work itself.
    std::unique_ptr<core::OffLaneWork>* offLane = nullptr;
};
