/*
 * Checks that two clock readings count as the same when year, month, day and hour agree, whatever
 * their minutes and seconds.
 */
#include <gtest/gtest.h>

#include "core/CheckLoginMessage.h"

namespace {

mox::Time At(const char* text) {
    mox::Time t;
    EXPECT_TRUE(t.convertFromString(text)) << text;
    return t;
}

TEST(LoginClock, OnlyYearMonthDayAndHourAreCompared) {
    struct Case {
        const char* client;
        const char* server;
        bool same;
    };
    // The span between the readings does not matter: 59 minutes 59 seconds apart can pass, while
    // one second across the full hour fails.
    const Case cases[] = {
        {"2026-12-18 10:00:00", "2026-12-18 10:59:59", true},
        {"2026-12-18 10:59:59", "2026-12-18 11:00:00", false},
        {"2026-12-18 23:59:59", "2026-12-19 00:00:01", false},
        {"2026-12-31 23:10:00", "2027-01-01 23:10:00", false},
        {"2026-11-18 10:10:00", "2026-12-18 10:10:00", false},
        {"2025-12-18 10:10:00", "2026-12-18 10:10:00", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::SameLocalHour(At(c.client), At(c.server)), c.same)
            << c.client << " / " << c.server;
        EXPECT_EQ(core::SameLocalHour(At(c.server), At(c.client)), c.same);
    }
}

}  // namespace
