#include <gtest/gtest.h>

#include <string>

#include "mox/String.h"

namespace {

TEST(StringT, OffsetOfAnswersAnIntAndNegativeWhenAbsent) {
    const mox::String_T text("a,b,c");
    struct Case {
        char ch;
        int start;
        int expected;
    } const cases[] = {
        {',', 0, 1}, {',', 2, 3}, {',', 4, -1}, {'x', 0, -1}, {'a', -5, 0}, {'c', 99, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, text.offsetOf(c.ch, c.start)) << c.ch << " from " << c.start;
}

TEST(StringT, KeepsEveryFindOfStdString) {
    const mox::String_T text("分拣 a,b");
    EXPECT_EQ(std::string("分拣 a,b").find(','), text.find(','));
    EXPECT_EQ(std::string::npos, text.find(';'));
    EXPECT_EQ(std::string("分拣 a,b").find("a,"), text.find("a,"));
    EXPECT_EQ(std::string::npos, text.find(',', 9));
}

}  // namespace
