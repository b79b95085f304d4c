#pragma once
// The command section of docs/protocol.md, generated from the command list
// and the message field lists, so that the document cannot drift from the
// code. The section sits between the two marker lines below; the tool
// korvane-protocol-doc rewrites it in place and a test compares it.

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

namespace wire {

inline constexpr std::string_view kDocBeginMarker = "<!-- BEGIN GENERATED: commands -->";
inline constexpr std::string_view kDocEndMarker = "<!-- END GENERATED: commands -->";

// The text that belongs between the markers (without the marker lines).
std::string GenerateCommandSection();

// The text between the markers of document, or nothing when a marker is
// missing.
std::optional<std::string> ExtractCommandSection(std::string_view document);

// document with the text between its markers replaced by section; nothing
// when a marker is missing.
std::optional<std::string> ReplaceCommandSection(std::string_view document,
                                                 std::string_view section);

}  // namespace wire

}  // namespace protocol
