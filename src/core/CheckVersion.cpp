#include "core/CheckVersion.h"

#include "Olvane/FXml.h"
#include "mox/Log.h"

namespace core {

void CheckVersionAgainst(const std::string& versionFile, const KV_CheckVersion_Request& request,
                         KV_CheckVersion_Reply& reply) {
    // On every early stop the reply keeps its defaults and is sent anyway; the
    // client learns nothing more than "not up to date".
    Olvane::FXmlFile file;
    if (!file.Load(versionFile)) {
        mox::Log::error("[PF]QueryCurrentVersionConfigFile 读取失败！");
        mox::Log::whistle(false);
        return;
    }
    Olvane::FXmlNode root = file.GetRoot();
    if (!root || !root.FirstChild()) {
        mox::Log::error("[PF]QueryCurrentVersionConfigFile为空！");
        mox::Log::whistle(false);
        return;
    }
    mox::String_T current;
    Olvane::FXmlNode version = root.FindFirstChild("Version");
    if (!version || !version.GetAttribute("CurrentVersion", current)) {
        mox::Log::error("[PF]无CurrentVersion此Attribute！");
        mox::Log::whistle(false);
        return;
    }
    reply.up_to_date = request.client_version == current;
    reply.current_version = current;
}

void CheckVersion(CommandContext& ctx, const KV_CheckVersion_Request& request,
                  KV_CheckVersion_Reply& reply) {
    CheckVersionAgainst(ctx.paths.versionFile, request, reply);
}

}  // namespace core
