/*
 * Checks the reading and writing of date texts in two forms. Time holds seconds since the epoch
 * and renders them in the local zone, so its tests pin the zone first. The free functions
 * canonicalDateTime, rangeEndAfterDay and parseDateTime work on the calendar fields alone and must
 * give the same answer in any zone. Most tests are tables of a text and its expected result, and
 * one test ties both forms together by reading Time's renderings back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "mox/Time.h"

namespace {

// Local-time rendering depends on the zone; pin one without daylight saving.
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ belongs to the whole process, and tzset makes the C library take it up. Shanghai is 8
        // hours ahead of UTC, which is why the epoch renders as 08:00 below.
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
    // Either separator will do, but not both in one date. A time needs at least hour and minute,
    // seconds default to zero, and a fraction is dropped.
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
        // Starts away from zero, so a failed parse has to reset the value. Left alone, 12345
        // seconds would render as 1970-01-01 11:25:45.
        mox::Time t(12345);
        EXPECT_EQ(t.convertFromString(c.text), c.ok) << c.text;
        EXPECT_EQ(t.convertToString(false), c.rendered) << c.text;
    }
}

TEST_F(TimeTest, DayEndArithmeticAndFields) {
    mox::Time t;
    ASSERT_TRUE(t.convertFromString("2022-12-31"));
    // Adding 86400 seconds lands on the next midnight because the pinned zone has no daylight
    // saving.
    EXPECT_EQ((t + 86400).convertToString(false), "2023-01-01 00:00:00");
    EXPECT_EQ(t.convertToString(true), "2022-12-31");

    mox::LocalTime lt = t.getLocalTime();
    EXPECT_EQ(lt.year, 2022);
    // Months count from 1 here, unlike the tm of the C library.
    EXPECT_EQ(lt.month, 12);
    EXPECT_EQ(lt.day, 31);
    EXPECT_EQ(lt.hour, 0);
    // Monday is 1, so this Saturday is 6.
    EXPECT_EQ(lt.weekday, 6);
}

struct CanonicalCase {
    const char* text;
    const char* canonical;  // nullptr: not a date
    // The midnight that ends the day of the text, whatever its time: 18:00 on 2026-12-31 gives
    // 2027-01-01 00:00:00. It suits a range that excludes its end.
    const char* endBound;   // rangeEndAfterDay, when a date
};

TEST(CanonicalDateTime, FormsClientsSend) {
    // The year takes exactly four digits and starts at 1900; month, day and the parts of the time
    // take one or two. Blanks around the text are dropped, but anything else left over makes it no
    // date. 2000 has a February 29 and 1900 has none, since a century year is a leap year only
    // when 400 divides it.
    const CanonicalCase cases[] = {
        {"2026-12-01 00:00:00", "2026-12-01 00:00:00", "2026-12-02 00:00:00"},
        {"2026/12/1", "2026-12-01 00:00:00", "2026-12-02 00:00:00"},
        {"2026-12-2", "2026-12-02 00:00:00", "2026-12-03 00:00:00"},
        {"2026/1/5 12:00:00", "2026-01-05 12:00:00", "2026-01-06 00:00:00"},
        {"2026-1-5 9:05", "2026-01-05 09:05:00", "2026-01-06 00:00:00"},
        {"2026/01/05 9:5:7", "2026-01-05 09:05:07", "2026-01-06 00:00:00"},
        {"2026-12-05T23:59:59", "2026-12-05 23:59:59", "2026-12-06 00:00:00"},
        {"2026-12-05  08:00", "2026-12-05 08:00:00", "2026-12-06 00:00:00"},
        {"2026-12-05 08:00:00.250", "2026-12-05 08:00:00", "2026-12-06 00:00:00"},
        {" 2026-12-05\t", "2026-12-05 00:00:00", "2026-12-06 00:00:00"},
        // Month, year and leap-day ends.
        {"2026-04-30", "2026-04-30 00:00:00", "2026-05-01 00:00:00"},
        {"2026-12-31 18:00", "2026-12-31 18:00:00", "2027-01-01 00:00:00"},
        {"2024-02-28", "2024-02-28 00:00:00", "2024-02-29 00:00:00"},
        {"2024-2-29", "2024-02-29 00:00:00", "2024-03-01 00:00:00"},
        {"2000-02-29", "2000-02-29 00:00:00", "2000-03-01 00:00:00"},
        {"2026-02-28", "2026-02-28 00:00:00", "2026-03-01 00:00:00"},
        // Not dates.
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"garbage", nullptr, nullptr},
        {"2026-13-01", nullptr, nullptr},
        {"2026-00-10", nullptr, nullptr},
        {"2026-02-30", nullptr, nullptr},
        {"2026-02-29", nullptr, nullptr},
        {"1900-02-29", nullptr, nullptr},
        {"2026-04-31", nullptr, nullptr},
        {"2026-12-00", nullptr, nullptr},
        {"2026-12/01", nullptr, nullptr},
        {"2026.12.01", nullptr, nullptr},
        {"26-12-01", nullptr, nullptr},
        {"20261-12-01", nullptr, nullptr},
        {"2026-012-01", nullptr, nullptr},
        {"1899-12-31", nullptr, nullptr},
        {"2026-12-01x", nullptr, nullptr},
        {"2026-12-01 x", nullptr, nullptr},
        {"2026-12-01 12", nullptr, nullptr},
        {"2026-12-01 12:", nullptr, nullptr},
        {"2026-12-01 12:00:00 extra", nullptr, nullptr},
        {"2026-12-01 12:00:00.", nullptr, nullptr},
        {"2026-12-01 24:00:00", nullptr, nullptr},
        {"2026-12-01 12:60", nullptr, nullptr},
        {"2026-12-01 12:00:60", nullptr, nullptr},
        {"2026-12-01 123:00", nullptr, nullptr},
        {"2026-12-01TT12:00", nullptr, nullptr},
        {"2026-12-01 00:00:00 00:00:00", nullptr, nullptr},
        {"-2026-12-01", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto canonical = mox::canonicalDateTime(c.text);
        auto end = mox::rangeEndAfterDay(c.text);
        if (!c.canonical) {
            // Both functions must refuse the same texts, so a caller never gets an end bound for a
            // start that is no date.
            EXPECT_FALSE(canonical) << c.text;
            EXPECT_FALSE(end) << c.text;
            continue;
        }
        // ASSERT leaves the test here, before an empty optional would be dereferenced.
        ASSERT_TRUE(canonical) << c.text;
        EXPECT_EQ(c.canonical, *canonical) << c.text;
        ASSERT_TRUE(end) << c.text;
        EXPECT_EQ(c.endBound, *end) << c.text;
    }
}

// The framework's own renderings read back as what they say, and the
// canonical form is a fixed point.
TEST_F(TimeTest, OwnRenderingsAreCanonical) {
    for (int64_t seconds : {int64_t{0}, int64_t{1798761599}, int64_t{1709164800}}) {
        mox::Time t(seconds);
        // A string never equals an empty optional, so a rendering that is refused fails here too.
        EXPECT_EQ(t.convertToString(false), mox::canonicalDateTime(t.convertToString(false)));
        EXPECT_EQ(t.convertToString(true) + " 00:00:00",
                  mox::canonicalDateTime(t.convertToString(true)));
        auto canonical = mox::canonicalDateTime(t.convertToString(false));
        EXPECT_EQ(canonical, mox::canonicalDateTime(*canonical));
    }
}

// No time zone is involved: a local time that a daylight-saving change skips
// is still written as sent, and its day still ends at the next midnight.
TEST(CanonicalDateTime, IndependentOfTheZone) {
    // Berlin skips from 02:00 to 03:00 on 2026-03-29, so a detour through mktime would move 02:30.
    // On 2026-10-25 the day has 25 hours, and midnight plus 86400 seconds would still be 23:00 of
    // the same day.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ("2026-03-29 02:30:00", mox::canonicalDateTime("2026/3/29 2:30"));
    EXPECT_EQ("2026-03-30 00:00:00", mox::rangeEndAfterDay("2026-03-29"));
    EXPECT_EQ("2026-10-26 00:00:00", mox::rangeEndAfterDay("2026-10-25 23:00"));
    // Puts back the zone the fixture uses, since the setting would otherwise last for later tests
    // in this process.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
}

TEST(CanonicalDateTime, WeekdayOfTheFields) {
    auto t = mox::parseDateTime("2026/12/18 10:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(5, t->weekday);  // a Friday
    // The first year accepted, and its first day was a Monday. 1970 began on a Thursday, so the
    // weekday is right before and at the epoch as well.
    EXPECT_EQ(1, mox::parseDateTime("1900-01-01")->weekday);
    EXPECT_EQ(4, mox::parseDateTime("1970-01-01")->weekday);
}

}  // namespace
