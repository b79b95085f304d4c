// Failed logins per address and per account on a clock of the test's own:
// the delay after five failures, its growth, its end, what clears it, and
// the bound on what is kept.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/LoginThrottle.h"
#include "host/ServerOptions.h"
#include "host/Settings.h"
#include "mox/Log.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using core::LoginThrottle;

// Plays login attempts against a throttle and checks which are refused, for how long, how many
// keys stay tracked and what gets reported. The fixture owns the time and the captured log lines;
// throttles built by its Make read that time through a callback, so a delay passes only when a
// test moves the clock. An attempt is a Check, followed by RecordFailure or RecordSuccess if it
// was let through. The first test runs tables of such attempts in one loop, while the others call
// the throttle directly to look at exact delays, bounds and counts.
enum class Then { Wrong, Right, Nothing };

// One attempt: the clock moves on by `after`, then the attempt is checked;
// one that is let through is answered as `then` says.
struct Step {
    // Relative to the step before, not to the start of the case: steps of 100, 100 and 799 ms put
    // the third attempt at 999 ms.
    std::chrono::milliseconds after;
    const char* peer;
    const char* account;
    // The expected outcome of the check. On a refused step `then` has no effect, because nothing
    // is recorded for it.
    bool refused;
    // Wrong is the default because rows mostly build up failures. Nothing suits a closing probe
    // that only asks whether the attempt would pass.
    Then then = Then::Wrong;
};

class Throttle : public ::testing::Test {
protected:
    // Throttles from Make read this member at every clock call, so a test moves time by changing
    // it, and a throttle must not be used after its fixture is gone.
    Clock::time_point now{};
    std::vector<std::string> lines;

    void SetUp() override {
        // The observer writes into this fixture, so TearDown has to remove it before the fixture
        // is destroyed; otherwise a later log line would reach a dead object.
        mox::Log::setObserver(
            [this](mox::Log::Level, const std::string& text) { lines.push_back(text); });
    }
    void TearDown() override { mox::Log::setObserver({}); }

    // What the host makes of a settings file that sets nothing.
    static core::LoginThrottleOptions Shipped() {
        return LoginThrottleOptionsFrom(host::DefaultSettings());
    }
    LoginThrottle Make(core::LoginThrottleOptions options = Shipped()) {
        return LoginThrottle(options, [this] { return now; });
    }

    // Five wrong passwords for account from peer, at the same instant.
    static std::vector<Step> FiveWrong(const char* peer = "192.0.2.7:5000",
                                       const char* account = "admin") {
        // All five expect to be let through, the fifth included: the delay begins once the fifth
        // failure is recorded, so the sixth attempt is the first it can refuse.
        return std::vector<Step>(5, Step{0ms, peer, account, false});
    }
};

// Takes the first list by value, so the result of FiveWrong or of another Join can be extended in
// place and calls can be nested.
std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Throttle, DelaysAfterFiveFailures) {
    constexpr const char* A = "192.0.2.7:5000";
    constexpr const char* B = "198.51.100.3:6000";
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Adding up the steps gives the time of each attempt. In the doubling case the sixth failure
    // comes at 1000 ms and delays until 3000 ms, so 2999 ms is refused and 3000 ms passes; the
    // seventh then delays until 7000 ms. In the last case the delay ends at 3 s and the next
    // failure comes at 62.999 s, within a minute of that end, though more than a minute after the
    // sixth failure. The count therefore goes on, and the closing probe is refused.
    const Case cases[] = {
        {"the sixth attempt is refused, a right password too",
         Join(FiveWrong(), {{0ms, A, "admin", true, Then::Right}, {999ms, A, "admin", true}})},
        {"four failures delay nothing",
         {{0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false, Then::Right}}},
        {"the delay ends after a second", Join(FiveWrong(), {{1000ms, A, "admin", false}})},
        {"each further failure doubles it",
         Join(FiveWrong(), {{1000ms, A, "admin", false},  // 6th: 2 s
                            {1999ms, A, "admin", true},
                            {1ms, A, "admin", false},  // 7th: 4 s
                            {3999ms, A, "admin", true},
                            {1ms, A, "admin", false, Then::Nothing}})},
        {"refusals do not lengthen it",
         Join(FiveWrong(), {{100ms, A, "admin", true},
                            {100ms, A, "admin", true},
                            {799ms, A, "admin", true},
                            {1ms, A, "admin", false},  // 6th failure: 2 s
                            {2000ms, A, "admin", false, Then::Nothing}})},
        {"a right password after the delay clears address and account",
         Join(Join(FiveWrong(), {{1000ms, A, "admin", false, Then::Right}}),
              {{0ms, A, "admin", false},
               {0ms, A, "admin", false},
               {0ms, A, "admin", false},
               {0ms, A, "admin", false},  // four again: no delay yet
               {0ms, A, "admin", false, Then::Nothing}})},
        {"per account, whatever the address",
         {{0ms, "192.0.2.1:1", "admin", false},
          {0ms, "192.0.2.2:1", "admin", false},
          {0ms, "192.0.2.3:1", "admin", false},
          {0ms, "192.0.2.4:1", "admin", false},
          {0ms, "192.0.2.5:1", "admin", false},
          {0ms, "192.0.2.6:1", "admin", true},
          {0ms, "192.0.2.6:1", "clerk", false, Then::Nothing}}},
        {"per address, whatever the account",
         {{0ms, A, "a", false},
          {0ms, A, "b", false},
          {0ms, A, "c", false},
          {0ms, A, "d", false},
          {0ms, A, "e", false},
          {0ms, A, "f", true},
          {0ms, B, "f", false, Then::Nothing}}},
        {"the port does not count",
         {{0ms, "192.0.2.7:1", "a", false},
          {0ms, "192.0.2.7:2", "b", false},
          {0ms, "192.0.2.7:3", "c", false},
          {0ms, "192.0.2.7:4", "d", false},
          {0ms, "192.0.2.7:5", "e", false},
          {0ms, "192.0.2.7:6", "f", true},
          {0ms, "::1:6", "f", false, Then::Nothing}}},
        {"accounts count without ASCII case and trailing blanks",
         {{0ms, "192.0.2.1:1", "Admin", false},
          {0ms, "192.0.2.2:1", "ADMIN", false},
          {0ms, "192.0.2.3:1", "admin  ", false},
          {0ms, "192.0.2.4:1", "aDmIn", false},
          {0ms, "192.0.2.5:1", "admin", false},
          {0ms, "192.0.2.6:1", "ADMIN ", true},
          {0ms, "192.0.2.6:1", " admin", false, Then::Nothing}}},
        {"without an address only the account counts",
         {{0ms, "", "a", false},
          {0ms, "", "b", false},
          {0ms, "", "c", false},
          {0ms, "", "d", false},
          {0ms, "", "e", false},
          {0ms, "", "f", false, Then::Nothing}}},
        {"failures less than a minute apart add up",
         {{0ms, A, "admin", false},
          {59999ms, A, "admin", false},
          {59999ms, A, "admin", false},
          {59999ms, A, "admin", false},
          {59999ms, A, "admin", false},
          {0ms, A, "admin", true}}},
        {"a quiet minute starts the count again",
         {{0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {60000ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false},
          {0ms, A, "admin", false, Then::Nothing}}},
        {"the quiet minute counts from the end of the delay",
         Join(FiveWrong(), {{1000ms, A, "admin", false},   // 6th: 2 s, until 3 s
                            {61999ms, A, "admin", false},  // 59 s after its end: 7th, 4 s
                            {1ms, A, "admin", true, Then::Nothing}})},
    };
    for (const Case& c : cases) {
        now = Clock::time_point{};
        // A new throttle for each case, so that failures counted in one cannot delay attempts in
        // the next.
        LoginThrottle throttle = Make();
        int n = 0;
        for (const Step& step : c.steps) {
            ++n;
            // The clock moves before the check, so an attempt is judged at its own time and a
            // failure is recorded at that same instant.
            now += step.after;
            const bool refused = static_cast<bool>(throttle.Check(step.peer, step.account));
            EXPECT_EQ(refused, step.refused) << c.what << ", attempt " << n;
            // Follows the actual outcome, not the expected one: a refused attempt gets no verdict
            // on its password, so neither record call may follow.
            if (refused)
                continue;
            if (step.then == Then::Wrong)
                throttle.RecordFailure(step.peer, step.account);
            else if (step.then == Then::Right)
                throttle.RecordSuccess(step.peer, step.account);
        }
    }
}

TEST_F(Throttle, TheDelayStopsGrowingAtItsCap) {
    LoginThrottle throttle = Make();
    for (int i = 0; i < 5; ++i) throttle.RecordFailure("192.0.2.7:1", "admin");
    auto expected = 1000ms;
    // The delay before failure 6 is 1 s, then 2, 4, 8, 16 and 32 s; the next doubling would give
    // 64 s and is cut to 60 s, where it stays through failure 40.
    for (int failure = 6; failure <= 40; ++failure) {
        const LoginThrottle::Refusal refusal = throttle.Check("192.0.2.7:1", "admin");
        ASSERT_TRUE(refusal) << failure;
        EXPECT_EQ(refusal.left, expected) << failure;
        // Moves exactly to the end of the delay, where the attempt must already pass. Failing at
        // that instant leaves no quiet time, so the count keeps growing.
        now += expected;
        ASSERT_FALSE(throttle.Check("192.0.2.7:1", "admin")) << failure;
        throttle.RecordFailure("192.0.2.7:1", "admin");
        // std::min needs both arguments of one type, hence the conversion of 60s to milliseconds.
        expected = std::min(expected * 2, std::chrono::milliseconds(60s));
    }
    EXPECT_EQ(throttle.Check("192.0.2.7:1", "admin").left, 60s);
}

TEST_F(Throttle, AFirstDelayFromTheSettingsAndItsCap) {
    struct Case {
        std::chrono::milliseconds first;
        std::chrono::milliseconds sixth;  // the delay after the sixth failure
    };
    const Case cases[] = {{100ms, 200ms}, {40s, 60s}, {90s, 90s}};
    for (const Case& c : cases) {
        now = Clock::time_point{};
        core::LoginThrottleOptions options = Shipped();
        options.firstDelay = c.first;
        LoginThrottle throttle = Make(options);
        for (int i = 0; i < 5; ++i) throttle.RecordFailure("192.0.2.7:1", "admin");
        EXPECT_EQ(throttle.Check("192.0.2.7:1", "admin").left, c.first);
        now += c.first;
        throttle.RecordFailure("192.0.2.7:1", "admin");
        EXPECT_EQ(throttle.Check("192.0.2.7:1", "admin").left, c.sixth) << c.first.count();
    }
}

TEST_F(Throttle, MemoryStaysBoundedUnderAFloodOfNewKeys) {
    core::LoginThrottleOptions options = Shipped();
    options.maxTracked = 100;
    LoginThrottle throttle = Make(options);
    for (int i = 0; i < 5; ++i) throttle.RecordFailure("10.0.0.1:1", "target");
    ASSERT_TRUE(throttle.Check("", "target"));
    // Long accounts are kept by their start only.
    const std::string padding(1000, 'x');
    for (int i = 0; i < 5000; ++i) {
        const std::string peer = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        throttle.RecordFailure(peer + ":1", "account" + std::to_string(i) + padding);
        ASSERT_LE(throttle.trackedAddresses(), 100u);
        ASSERT_LE(throttle.trackedAccounts(), 100u);
    }
    // The oldest went first; the newest are still counted.
    EXPECT_FALSE(throttle.Check("", "target"));
    for (int i = 0; i < 4; ++i) throttle.RecordFailure("10.2.0.1:1", "account4999" + padding);
    EXPECT_TRUE(throttle.Check("", "account4999" + padding));
    EXPECT_TRUE(throttle.Check("", "account4999" + padding.substr(0, 500)))
        << "a longer account shares the count of its first bytes";

    // A minute without failures: the next failure finds every key forgotten.
    now += 1min + 60s;
    throttle.RecordFailure("10.3.0.1:1", "late");
    EXPECT_EQ(throttle.trackedAddresses(), 1u);
    EXPECT_EQ(throttle.trackedAccounts(), 1u);

    // Refused attempts add nothing.
    for (int i = 0; i < 4; ++i) throttle.RecordFailure("10.3.0.1:1", "late");
    for (int i = 0; i < 1000; ++i) throttle.Check("10.3.0.1:1", "other" + std::to_string(i));
    EXPECT_EQ(throttle.trackedAccounts(), 1u);
}

TEST_F(Throttle, RefusalsAreLoggedOnceASecondWithACount) {
    core::LoginThrottleOptions options = Shipped();
    options.firstDelay = 10s;
    LoginThrottle throttle = Make(options);
    for (int i = 0; i < 5; ++i) throttle.RecordFailure("192.0.2.7:1", "admin");
    struct Case {
        std::chrono::milliseconds after;
        const char* peer;
        const char* account;
        bool logged;
        uint64_t heldBack;
    } cases[] = {
        {0ms, "192.0.2.7:1", "admin", true, 0},
        {10ms, "192.0.2.7:2", "admin", false, 0},
        {10ms, "192.0.2.9:1", "admin", false, 0},  // another address, the same line budget
        {10ms, "192.0.2.7:3", "clerk", false, 0},
        {970ms, "192.0.2.7:4", "admin", true, 3},  // a second after the first line
    };
    for (const Case& c : cases) {
        now += c.after;
        const LoginThrottle::Refusal refusal = throttle.Check(c.peer, c.account);
        ASSERT_TRUE(refusal) << c.after.count();
        EXPECT_EQ(refusal.logged, c.logged) << c.after.count();
        if (c.logged) {
            EXPECT_EQ(refusal.heldBack, c.heldBack) << c.after.count();
        }
    }
    EXPECT_STREQ(throttle.Check("192.0.2.7:1", "x").reason, "from that address");
    EXPECT_STREQ(throttle.Check("192.0.2.8:1", "admin").reason, "for that account");

    throttle.ReportHeldBack();
    EXPECT_TRUE(lines.empty()) << "its second is not over";
    now += 1s;
    throttle.ReportHeldBack();
    EXPECT_EQ(lines,
              std::vector<std::string>{"logins refused during a delay: 2 more in the last second"});
    throttle.ReportHeldBack();
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
