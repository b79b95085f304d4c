#include <gtest/gtest.h>

#include "host/ServiceUnit.h"
#include "host/Version.h"

namespace {

TEST(ServiceUnit, UnitNameRule) {
    struct Case {
        const char* service;
        const char* unit;
    } cases[] = {
        {"Other", "Other"},      {"Korvane Server", "Korvane-Server"},
        {"a/b c\td", "a-b-c-d"}, {"svc_1.main:x", "svc_1.main:x"},
        {"", "korvane-server"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitName(c.service), c.unit) << c.service;
}

TEST(ServiceUnit, UnitFileQuotesPathsThatNeedIt) {
    std::string plain = UnitFileText("Other", "/opt/korvane/korvane-server", "/opt/korvane");
    EXPECT_NE(plain.find("\nDescription=Other\n"), std::string::npos);
    EXPECT_NE(plain.find("\nExecStart=/opt/korvane/korvane-server -service\n"), std::string::npos);
    EXPECT_NE(plain.find("\nWorkingDirectory=/opt/korvane\n"), std::string::npos);
    EXPECT_NE(plain.find("\nLimitNOFILE=65536\n"), std::string::npos);

    std::string spaced = UnitFileText("100% Up", "/opt/my dir/korvane-server", "/opt/my dir");
    EXPECT_NE(spaced.find("\nDescription=100%% Up\n"), std::string::npos);
    EXPECT_NE(spaced.find("\nExecStart=\"/opt/my dir/korvane-server\" -service\n"),
              std::string::npos);
    EXPECT_NE(spaced.find("\nWorkingDirectory=/opt/my dir\n"), std::string::npos);
}

TEST(Version, BuildStampInTheCLibraryDateForm) {
    EXPECT_EQ(BuildStampFrom("Jun 27 2022", "09:55:21"), "Mon Jun 27 09:55:21 2022");
    EXPECT_EQ(BuildStampFrom("Feb  1 2024", "00:00:00"), "Thu Feb  1 00:00:00 2024");
    EXPECT_EQ(BuildStampFrom("??? ?? ????", "??:??:??"), "??? ?? ???? ??:??:??");
    EXPECT_EQ(VersionText().rfind("1.0.0-", 0), 0u);
}

}  // namespace
