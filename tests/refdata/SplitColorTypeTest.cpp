#include "refdata/SplitColorType.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* input;
    const char* part1;
    const char* part2;
    const char* part3;
};

TEST(SplitColorType, Table) {
    const Case cases[] = {
        {"颜色分类：红色", "红色", "", ""},
        {"颜色分类：红色+蓝色", "红色", "蓝色", ""},
        {"颜色分类：A+B+C+D", "A", "B", "C"},  // a fourth part is dropped
        {"红色+蓝色", "", "", ""},             // no full-width colon: nothing collected
        {"颜色分类:红色", "", "", ""},         // an ASCII colon does not count
        {"套+餐：红色", "", "红色", ""},       // "+" before the colon moves on too
        {"：+B", "", "B", ""},
        {"：A：B", "AB", "", ""},  // a second colon changes nothing
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        auto parts = refdata::SplitColorType(c.input);
        EXPECT_EQ(parts[0], c.part1) << c.input;
        EXPECT_EQ(parts[1], c.part2) << c.input;
        EXPECT_EQ(parts[2], c.part3) << c.input;
    }
}

TEST(SplitColorType, LongPartIsCutTo63CodePoints) {
    std::string longPart;
    for (int i = 0; i < 70; ++i) longPart += "红";
    auto parts = refdata::SplitColorType("颜色：" + longPart + "+B");
    EXPECT_EQ(parts[0].codePointLength(), 63u);
    EXPECT_EQ(parts[0], mox::String_T::cutCodePoints(longPart, 63));
    EXPECT_EQ(parts[1], "B");
}

TEST(SplitColorType, TruncatedUtf8DoesNotReadPastTheEnd) {
    auto parts = refdata::SplitColorType("：A\xE7\xBA");
    EXPECT_EQ(parts[0], "A\xE7\xBA");
}

}  // namespace
