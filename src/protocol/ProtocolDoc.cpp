#include "protocol/ProtocolDoc.h"

#include <string>
#include <utility>
#include <vector>

#include "protocol/CommandMessages.h"

namespace protocol {

namespace wire {

namespace {

void appendFields(std::string& out, const std::vector<FieldDescription>& fields) {
    if (fields.empty()) {
        out += "- (no fields: the body is empty)\n";
        return;
    }
    for (const auto& f : fields) {
        // Nested fields are indented two spaces per level, so depth 2 gives four spaces before the
        // dash.
        out.append(static_cast<std::size_t>(f.depth) * 2, ' ');
        out += "- `" + f.name + "`: " + f.type + "\n";
    }
}

void appendMessage(std::string& out, std::string_view role, const MessageType* type,
                   std::string_view none) {
    out += std::string(role);
    // A null descriptor means the command has no such message; the caller's text in none then
    // takes the place of the field list.
    if (!type) {
        out += ": " + std::string(none) + "\n\n";
        return;
    }
    out += " `" + std::string(type->name) + "`:\n\n";
    appendFields(out, type->fields());
    out += "\n";
}

// Where the text between the markers begins and ends; nothing when a marker
// is missing.
std::optional<std::pair<std::size_t, std::size_t>> findSection(std::string_view document) {
    const auto begin = document.find(kDocBeginMarker);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const auto from = begin + kDocBeginMarker.size();
    // The search starts after the begin marker, so an end marker standing earlier in the document
    // is ignored.
    const auto end = document.find(kDocEndMarker, from);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Both offsets exclude the markers: from is the first byte after the begin marker, end the
    // first byte of the end marker.
    return std::pair{from, end};
}

}  // namespace

std::string GenerateCommandSection() {
    std::string out;
    // Puts the first heading on a new line, since the section starts directly behind the begin
    // marker.
    out += "\n";
    for (const auto& c : AllCommands()) {
        out += "### Command " + std::to_string(c.id) + "\n\n";
        out += "Log text: \"" + std::string(c.log_text) + "\"\n\n";
        appendMessage(out, "Request", c.request, "none; the request body is the command id alone");
        appendMessage(out, "Reply", c.reply, "none; the server sends no reply to this notice");
    }
    out += "### Peer-server frames\n\n";
    // The last argument can stay empty because MessageTypeOf returns the address of a static and
    // so is not null.
    appendMessage(out, "Head type 532, registration", MessageTypeOf<CCmdServerRegister>(), "");
    appendMessage(out, "Head type 531, lost peer server", MessageTypeOf<CCmdServerFadeNotify>(),
                  "");
    return out;
}

std::optional<std::string> ExtractCommandSection(std::string_view document) {
    const auto range = findSection(document);
    if (!range)
        return std::nullopt;
    return std::string(document.substr(range->first, range->second - range->first));
}

std::optional<std::string> ReplaceCommandSection(std::string_view document,
                                                 std::string_view section) {
    const auto range = findSection(document);
    if (!range)
        return std::nullopt;
    // Both markers are kept, so the result can be processed again. With a section from 20 to 50,
    // bytes 0 to 19 and everything from 50 on are copied unchanged.
    std::string out(document.substr(0, range->first));
    out += section;
    out += document.substr(range->second);
    return out;
}

}  // namespace wire

}  // namespace protocol
