#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "mox/Time.h"

namespace {

// Local-time rendering depends on the zone; pin one without daylight saving.
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
};

struct ParseCase {
    const char* text;
    bool ok;
    const char* rendered;  // convertToString(false) after the parse
};

TEST_F(TimeTest, ParseTable) {
    const ParseCase cases[] = {
        {"2022-06-27 09:55:21", true, "2022-06-27 09:55:21"},
        {"2022/06/27 09:55:21", true, "2022-06-27 09:55:21"},
        {"2022-6-7", true, "2022-06-07 00:00:00"},
        {"2022/06/27", true, "2022-06-27 00:00:00"},
        {"  2022-06-27 9:05  ", true, "2022-06-27 09:05:00"},
        {"2022-06-27T09:55:21", true, "2022-06-27 09:55:21"},
        {"2022-06-27 09:55:21.123", true, "2022-06-27 09:55:21"},
        {"2024-02-29", true, "2024-02-29 00:00:00"},
        // Unreadable texts hold the epoch.
        {"", false, "1970-01-01 08:00:00"},
        {"garbage", false, "1970-01-01 08:00:00"},
        {"2022-06/27", false, "1970-01-01 08:00:00"},
        {"2023-02-29", false, "1970-01-01 08:00:00"},
        {"2022-13-01", false, "1970-01-01 08:00:00"},
        {"2022-06-27 24:00:00", false, "1970-01-01 08:00:00"},
        {"2022-06-27 09:55:21x", false, "1970-01-01 08:00:00"},
        {"2022-06-27 09", false, "1970-01-01 08:00:00"},
        {"99999999999999999999-1-1", false, "1970-01-01 08:00:00"},
    };
    for (const auto& c : cases) {
        mox::Time t(12345);
        EXPECT_EQ(t.convertFromString(c.text), c.ok) << c.text;
        EXPECT_EQ(t.convertToString(false), c.rendered) << c.text;
    }
}

TEST_F(TimeTest, DayEndArithmeticAndFields) {
    mox::Time t;
    ASSERT_TRUE(t.convertFromString("2022-12-31"));
    EXPECT_EQ((t + 86400).convertToString(false), "2023-01-01 00:00:00");
    EXPECT_EQ(t.convertToString(true), "2022-12-31");

    mox::LocalTime lt = t.getLocalTime();
    EXPECT_EQ(lt.year, 2022);
    EXPECT_EQ(lt.month, 12);
    EXPECT_EQ(lt.day, 31);
    EXPECT_EQ(lt.hour, 0);
    EXPECT_EQ(lt.weekday, 6);
}

}  // namespace
