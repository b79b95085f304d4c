// Statement texts composed at compile time (core/StatementText.h): literal
// parts and codes in decimal, one after the other, with nothing added.

#include <gtest/gtest.h>

#include <string>

#include "core/StatementText.h"

namespace {

using core::kCode;
using core::kCodes;
using core::kSql;

enum Code : int { kZero = 0, kOne = 1, kThirty = 30, kMinusOne = -1 };

// The composition is a constant: usable where a constant text is required.
constexpr const char* kComposed =
    kSql<"a = ", kCode<kThirty>, " AND b IN (", kCodes<kZero, kOne>, ")">.text;
static_assert(kComposed[4] == '3');

TEST(StatementText, PartsAndCodesFollowEachOtherAsWritten) {
    struct Case {
        const char* composed;
        const char* expected;
    };
    const Case cases[] = {
        {kComposed, "a = 30 AND b IN (0, 1)"},
        {kSql<"SELECT 1">.text, "SELECT 1"},
        {kSql<"">.text, ""},
        {kSql<"x = ", kCode<kMinusOne>>.text, "x = -1"},
        {kSql<kCode<kZero>, kCode<kOne>>.text, "01"},
        {kCode<9223372036854775807LL>.text, "9223372036854775807"},
        {kCode<-9223372036854775807LL - 1>.text, "-9223372036854775808"},
        {kCodes<kThirty>.text, "30"},
        {kCodes<kMinusOne, kZero, kThirty>.text, "-1, 0, 30"},
        // A composed part inside another.
        {kSql<"(", kSql<"s = ", kCode<kOne>>, ")">.text, "(s = 1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.expected), c.composed);
}

}  // namespace
