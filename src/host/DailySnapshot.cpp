#include "host/DailySnapshot.h"

#include "mox/Log.h"

namespace host {

mox::LocalTime DailySnapshot::SystemLocalTime() {
    return mox::Time::now().getLocalTime();
}

DailySnapshot::DailySnapshot(LocalClock clock)
    : clock_(std::move(clock)), snapshotDay_(clock_().day) {}

bool DailySnapshot::Check() {
    mox::LocalTime now = clock_();
    if (now.day == snapshotDay_ || now.hour != 2)
        return false;
    mox::Log::message("SaveRepertoryQuery");
    snapshotDay_ = now.day;
    if (run_)
        run_();
    return true;
}

}  // namespace host
