#pragma once
// Runs one request from the receive queue: admission, the handler of its
// command, and the reply for the connection it came from.
//
// Thread contract: DispatchCommand runs on the service thread only, one
// request at a time. pushReply is called on that thread and must be safe to
// call from it (the reply queue locks).

#include <functional>

#include "mox/Command.h"
#include "net/ClientConnection.h"
#include "net/QueueEntry.h"

class Ostrel_QueryFromDB;
class LoggedInUsers;
namespace refdata {
class ReferenceCaches;
}

class Dispatcher {
public:
    using PushReply = std::function<void(ReplyEntry)>;

    Dispatcher(Ostrel_QueryFromDB& db, LoggedInUsers& users, refdata::ReferenceCaches& refs,
               PushReply pushReply);

    // An exception that escapes a handler leaves this call without a reply
    // and without the end warning; the service loop catches it.
    void DispatchCommand(const mox::SharedPtr<CCmdKorvaneRequest>& request,
                         const ConnectionPtr& connection);

private:
    Ostrel_QueryFromDB& db_;
    LoggedInUsers& users_;
    refdata::ReferenceCaches& refs_;
    PushReply pushReply_;
};
