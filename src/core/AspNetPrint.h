#pragma once
// Command 36: the client hands over a page of text, which is stored as
// "PrintHtml.txt" next to the executable for the printing tool to pick up.
//
// Service thread only.

#include <string>
#include <string_view>

#include "core/CommandContext.h"
#include "protocol/LoginMessages.h"

namespace core {

void AspNetPrint(CommandContext& ctx, const protocol::KV_AspNetPrint_Request& request,
                 protocol::KV_AspNetPrint_Reply& reply, mox::String_T& errorText);

// Writes the page text up to its first zero byte, each line feed as carriage
// return and line feed, replacing path as a whole: a reader sees the old page
// or the new one, never half of one. 0, or the errno of the step that failed.
int WritePageFile(const std::string& path, std::string_view pageText);

}  // namespace core
