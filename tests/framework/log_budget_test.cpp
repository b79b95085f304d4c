/*
 * Checks a limit of three log lines a second per subject, with a clock moved by hand and an
 * observer that collects what the log lets through. A scope puts the current thread's lines under
 * a subject of the budget. Lines over the limit are only counted, and the count is told before the
 * subject's next written line or by reportHeldBack.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mox/Log.h"
#include "mox/LogBudget.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LogBudgetTest : public ::testing::Test {
protected:
    Clock::time_point now{};
    mox::LogBudget budget{3, 1s, [this] { return now; }};
    std::vector<std::string> lines;

    void SetUp() override {
        mox::Log::setObserver(
            [this](mox::Log::Level, const std::string& text) { lines.push_back(text); });
    }
    // The observer captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { mox::Log::setObserver({}); }
    // n lines of subject at time at, inside a scope of the budget.
    void LogAt(Clock::duration at, uint32_t subject, int n) {
        now = Clock::time_point{} + at;
        mox::LogBudget::Scope scope(&budget, subject);
        for (int i = 0; i < n; ++i) mox::Log::warning("line %d of %u", i, subject);
    }
};

TEST_F(LogBudgetTest, ThreeLinesASecondPerSubjectAndTheRestToldOnce) {
    // The rows form one sequence on the same budget. Subject 7 has two lines held at 0 ms and one
    // at 500 ms, hence the 3 told at 1000 ms. The telling line uses up no place: one line at 1000
    // ms and two at 1100 ms still fit.
    struct Case {
        Clock::duration at;
        uint32_t subject;
        int lines;
        std::vector<std::string> written;
    } cases[] = {
        {0ms, 7, 5, {"line 0 of 7", "line 1 of 7", "line 2 of 7"}},
        {10ms, 8, 1, {"line 0 of 8"}},  // another connection has its own
        {500ms, 7, 1, {}},
        // The next second: the count of the last one comes first.
        {1000ms, 7, 1, {"3 more lines of connection 7 in the last second", "line 0 of 7"}},
        {1100ms, 7, 2, {"line 0 of 7", "line 1 of 7"}},
    };
    for (const Case& c : cases) {
        lines.clear();
        LogAt(c.at, c.subject, c.lines);
        EXPECT_EQ(lines, c.written) << c.subject << " at " << c.at.count();
    }
}

TEST_F(LogBudgetTest, CountsNoLineToldAreReportedWhenTheSecondIsOverAndForgotten) {
    // Three of the ten are written and seven held. Subject 5 stays within its limit, so it gets no
    // report, yet it too is forgotten at the end.
    LogAt(0ms, 4, 10);
    LogAt(0ms, 5, 2);
    lines.clear();
    now = Clock::time_point{} + 999ms;
    budget.reportHeldBack();
    EXPECT_TRUE(lines.empty());
    now = Clock::time_point{} + 1000ms;
    budget.reportHeldBack();
    EXPECT_EQ(lines, std::vector<std::string>{"7 more lines of connection 4 in the last second"});
    EXPECT_EQ(budget.tracked(), 0u);
}

TEST_F(LogBudgetTest, OutsideAScopeAndAfterItsReleaseLinesAreWrittenAsTheyCome) {
    // Uses up subject 4's whole allowance, so a later line shows up only if it is not counted
    // against that subject.
    LogAt(0ms, 4, 3);
    lines.clear();
    mox::Log::warning("free");
    {
        mox::LogBudget::Scope scope(&budget, 4);
        mox::Log::warning("held");
        scope.release();
        mox::Log::warning("released");
    }
    // Another thread's lines are not under this thread's scope.
    mox::LogBudget::Scope scope(&budget, 4);
    // Joined before the comparison, so the other thread is done with the shared vector.
    std::thread([] { mox::Log::warning("other thread"); }).join();
    EXPECT_EQ(lines, (std::vector<std::string>{"free", "released", "other thread"}));
}

}  // namespace
