#include "protocol/CommandMessages.h"

namespace protocol {

namespace wire {

const std::vector<CommandInfo>& AllCommands() {
    static const std::vector<CommandInfo> commands = [] {
        std::vector<CommandInfo> out;
        ForEachCommand([&](auto c) {
            using C = decltype(c);
            out.push_back({C::kId, C::kLogText, MessageTypeOf<typename C::Request>(),
                           MessageTypeOf<typename C::Reply>(), C::kFlags});
        });
        return out;
    }();
    return commands;
}

const CommandInfo* FindCommand(int id) {
    const auto& commands = AllCommands();
    // Binary search relies on the ascending ids; 13 lands on the entry for 14, and the id
    // comparison then yields nullptr.
    auto it = std::lower_bound(commands.begin(), commands.end(), id,
                               [](const CommandInfo& c, int v) { return c.id < v; });
    return it != commands.end() && it->id == id ? &*it : nullptr;
}

const std::vector<const MessageType*>& AllMessageTypes() {
    static const std::vector<const MessageType*> types = [] {
        std::vector<const MessageType*> out;
        auto add = [&](const MessageType* t) {
            // Null stands for NoMessage; commands 16 to 18 share one request type, which is listed
            // once.
            if (t && std::find(out.begin(), out.end(), t) == out.end())
                out.push_back(t);
        };
        for (const auto& c : AllCommands()) {
            add(c.request);
            add(c.reply);
        }
        add(MessageTypeOf<CCmdServerRegister>());
        add(MessageTypeOf<CCmdServerFadeNotify>());
        return out;
    }();
    return types;
}

}  // namespace wire

}  // namespace protocol
