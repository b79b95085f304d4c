/*
 * Writes small XML documents to disk, loads them through Olvane::FXmlFile and walks them as
 * FXmlNode values, from attribute reads to lookups and loads that fail. The fixture's writeFile
 * returns the path that Load takes and records it, so that TearDown can delete the file after the
 * test. Nodes are reached from GetRoot, and IsValid tells an element from an empty node.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "Olvane/FXml.h"

namespace {

// A file in the temporary folder for the life of the test; the process id
// keeps tests that run side by side apart.
class XmlFiles : public ::testing::Test {
protected:
    std::vector<std::string> written;

    std::string writeFile(const std::string& name, const std::string& content) {
        auto path =
            std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load gets its path.
        std::ofstream(path) << content;
        written.push_back(path.string());
        return path.string();
    }
    void TearDown() override {
        // A name written several times is listed several times; removing a file that is already
        // gone just returns false.
        for (const auto& p : written) std::filesystem::remove(p);
    }
};

TEST_F(XmlFiles, ReadsTheVersionAttribute) {
    Olvane::FXmlFile file;
    ASSERT_TRUE(file.Load(writeFile("korvane_xml_ok.xml",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                    "<Any><Version CurrentVersion=\"2.3.1 版\"/></Any>")));
    Olvane::FXmlNode root = file.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root.GetName(), "Any");
    EXPECT_EQ(root.FirstChild().GetName(), "Version");
    mox::String_T value = "untouched";
    EXPECT_TRUE(root.FindFirstChild("Version").GetAttribute("CurrentVersion", value));
    EXPECT_EQ(value, "2.3.1 版");
    // A failed lookup must leave value as the earlier successful one set it.
    EXPECT_FALSE(root.FindFirstChild("Version").GetAttribute("Missing", value));
    EXPECT_EQ(value, "2.3.1 版");
    // Lookups on an empty node stay empty rather than crash.
    EXPECT_FALSE(root.FindFirstChild("None").FindFirstChild("Deeper").IsValid());
    EXPECT_FALSE(root.FindFirstChild("None").GetAttribute("CurrentVersion", value));
    file.Close();
    EXPECT_FALSE(file.GetRoot().IsValid());
}

TEST_F(XmlFiles, MissingOrBrokenFilesFailToLoad) {
    Olvane::FXmlFile file;
    EXPECT_FALSE(file.Load("/nonexistent/korvane.xml"));
    EXPECT_FALSE(file.Load(writeFile("korvane_xml_bad.xml", "<Any><Version></Any>")));
    EXPECT_FALSE(file.GetRoot().IsValid());
    // The same object loads again after two failures.
    EXPECT_TRUE(file.Load(writeFile("korvane_xml_empty_root.xml", "<Any/>")));
    EXPECT_FALSE(file.GetRoot().FirstChild().IsValid());
}

TEST_F(XmlFiles, FileWithoutAnyElementLoadsWithAnEmptyRoot) {
    for (const char* text : {"", "<?xml version=\"1.0\"?>\n", "<!-- nothing yet -->"}) {
        Olvane::FXmlFile file;
        EXPECT_TRUE(file.Load(writeFile("korvane_xml_no_element.xml", text))) << text;
        EXPECT_FALSE(file.GetRoot().IsValid()) << text;
    }
}

}  // namespace
