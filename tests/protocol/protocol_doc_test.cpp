// docs/protocol.md carries a generated listing of every command's fields; it
// must match the code. On a mismatch, regenerate it with korvane-protocol-doc.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "protocol/ProtocolDoc.h"

namespace {

TEST(ProtocolDoc, CommandSectionMatchesTheMessageLibrary) {
    const std::string path = std::string(KORVANE_SOURCE_DIR) + "/docs/protocol.md";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto section = protocol::wire::ExtractCommandSection(buffer.str());
    ASSERT_TRUE(section) << path << " lacks the generated-section markers";
    EXPECT_TRUE(*section == protocol::wire::GenerateCommandSection())
        << path << " is out of date; run: korvane-protocol-doc (built in " << KORVANE_BINARY_DIR
        << "/src/protocol)";
}

TEST(ProtocolDoc, ReplaceKeepsTheTextAroundTheMarkers) {
    const std::string doc = std::string("intro\n") + std::string(protocol::wire::kDocBeginMarker) +
                            "old" + std::string(protocol::wire::kDocEndMarker) + "\nend\n";
    const auto updated = protocol::wire::ReplaceCommandSection(doc, "new");
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, std::string("intro\n") + std::string(protocol::wire::kDocBeginMarker) +
                            "new" + std::string(protocol::wire::kDocEndMarker) + "\nend\n");
    EXPECT_FALSE(protocol::wire::ReplaceCommandSection("no markers", "x"));
}

}  // namespace
