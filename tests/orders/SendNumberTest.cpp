// The send number's parts.

#include <gtest/gtest.h>

#include "orders/SendNumber.h"

// Checks both parts of a send number: the sequence is padded to three digits and grows past 999
// uncut, and the date prefix pads month and day to two.
TEST(SendNumber, SequenceHasAtLeastThreeDigits) {
    struct Case {
        long long n;
        const char* text;
    } cases[] = {{0, "000"},   {7, "007"},   {10, "010"},    {99, "099"},
                 {100, "100"}, {999, "999"}, {1000, "1000"}, {12345, "12345"}};
    for (const Case& c : cases) EXPECT_EQ(c.text, orders::SequenceText(c.n)) << c.n;
}

TEST(SendNumber, PrefixIsTheLocalDateWithTwoDigitMonthAndDay) {
    mox::LocalTime day;
    day.year = 2017;
    day.month = 6;
    day.day = 5;
    EXPECT_EQ("2017-06-05", orders::SendNumberPrefix(day));
    // Two-digit months and days must pass through without an extra zero.
    day.month = 12;
    day.day = 31;
    EXPECT_EQ("2017-12-31", orders::SendNumberPrefix(day));
}
