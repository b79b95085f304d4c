/*
 * Checks a throttle that lets one line a second through for each pair of subject and kind, on a
 * clock moved by hand. admit gives the bare decision and the number held back, while warning also
 * formats and logs. A held count is told once, either as a suffix of the next admitted line or by
 * reportHeldBack, whichever comes first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mox/Log.h"
#include "mox/LogThrottle.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LogThrottleTest : public ::testing::Test {
protected:
    Clock::time_point now{};
    // The lambda reads now at each call, so a test moves the throttle's time by assigning to it.
    mox::LogThrottle throttle{1s, [this] { return now; }};
    std::vector<std::string> lines;

    void SetUp() override {
        mox::Log::setObserver(
            [this](mox::Log::Level, const std::string& text) { lines.push_back(text); });
    }
    void TearDown() override { mox::Log::setObserver({}); }
};

TEST_F(LogThrottleTest, OneLinePerSecondForEachSubjectAndKind) {
    // The rows run in order on one throttle. For 7 and "drop" the lines at 10, 20 and 999 ms are
    // held, so 3 are told at 1000 ms; the one at 1500 ms gives the 1 at 2000 ms. A full second
    // after the last admitted line is enough, and that line starts a new second.
    struct Case {
        Clock::duration at;
        uint32_t subject;
        const char* kind;
        bool written;
        uint64_t heldBack;
    } cases[] = {
        {0ms, 7, "drop", true, 0},    {10ms, 7, "drop", false, 0},   {20ms, 7, "drop", false, 0},
        {30ms, 8, "drop", true, 0},    // another connection
        {40ms, 7, "refuse", true, 0},  // another kind
        {999ms, 7, "drop", false, 0}, {1000ms, 7, "drop", true, 3},  {1500ms, 7, "drop", false, 0},
        {2000ms, 7, "drop", true, 1}, {2000ms, 7, "drop", false, 0},
    };
    for (const Case& c : cases) {
        now = Clock::time_point{} + c.at;
        // No row expects 99, so an admit that leaves the count unset is noticed.
        uint64_t heldBack = 99;
        EXPECT_EQ(throttle.admit(c.subject, c.kind, heldBack), c.written)
            << c.subject << " " << c.kind << " at " << c.at.count();
        if (c.written) {
            EXPECT_EQ(heldBack, c.heldBack) << c.at.count();
        }
    }
}

TEST_F(LogThrottleTest, CountsNoLineToldAreReportedWhenTheirSecondIsOver) {
    throttle.warning(5, "drop", "[AS]CMD:%x被丢弃", 0x10e);
    for (int i = 0; i < 41; ++i) throttle.warning(5, "drop", "[AS]CMD:%x被丢弃", 0x10e);
    throttle.warning(mox::LogThrottle::kNoSubject, "accept failed", "accept failed: %s", "EMFILE");
    throttle.warning(mox::LogThrottle::kNoSubject, "accept failed", "accept failed: %s", "EMFILE");
    now += 500ms;
    throttle.reportHeldBack();  // nothing is over yet
    // One entry for each pair of subject and kind, however many lines it holds back.
    EXPECT_EQ(throttle.tracked(), 2u);
    now += 500ms;
    throttle.reportHeldBack();
    throttle.reportHeldBack();  // told once only
    // The expected order is that of the report, where the line without a subject comes first
    // although it was logged later. Without a subject the text names no connection.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[AS]CMD:10e被丢弃",
                         "accept failed: EMFILE",
                         "accept failed: 1 more in the last second",
                         "drop on connection 5: 41 more in the last second",
                     }));
    // Nothing is kept for subjects that went quiet.
    EXPECT_EQ(throttle.tracked(), 0u);

    lines.clear();
    // The entry was dropped with its report, so this line starts afresh: admitted, and with no
    // suffix.
    throttle.warning(5, "drop", "again");
    EXPECT_EQ(lines, std::vector<std::string>{"again"});
}

TEST_F(LogThrottleTest, TheNextLineCarriesTheCountWhenNoReportCameBetween) {
    throttle.warning(3, "refused", "first");
    throttle.warning(3, "refused", "held");
    throttle.warning(3, "refused", "held");
    now += 1s;
    throttle.warning(3, "refused", "second");
    // The count already went out with "second", so this adds no line.
    throttle.reportHeldBack();
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second (2 more in the last second)"}));
    EXPECT_EQ(mox::LogThrottle::HeldBackSuffix(0), "");
}

}  // namespace
