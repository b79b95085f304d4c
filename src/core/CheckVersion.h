#pragma once
// Command 3: compares the client's version with the current version named in
// "QueryCurrentVersion.xml" next to the executable. The file is read again
// whenever its size or time stamp changed or it was replaced, so a new client
// release needs no restart and takes effect at the next check.
//
// Service thread only.

#include <string>

#include "core/CommandContext.h"
#include "protocol/LoginMessages.h"

namespace core {

void CheckVersion(CommandContext& ctx, const protocol::KV_CheckVersion_Request& request,
                  protocol::KV_CheckVersion_Reply& reply);

// The same against a given file (tests).
void CheckVersionAgainst(const std::string& versionFile,
                         const protocol::KV_CheckVersion_Request& request,
                         protocol::KV_CheckVersion_Reply& reply);

}  // namespace core
