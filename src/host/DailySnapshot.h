#pragma once
// The daily stock snapshot as a job of its own: checked once a tick of the
// service loop, started once a day in the 02:00 hour by the injected clock.
// It runs on the service thread with a database session of its own, so no
// lane waits for it and it waits for no lane, under the snapshot lock.
//
// Thread contract: the thread that calls Check (the service thread).

#include <functional>

#include "mox/Time.h"

namespace host {

class DailySnapshot {
public:
    // Local calendar time now; tests inject their own.
    using LocalClock = std::function<mox::LocalTime()>;
    using Run = std::function<void()>;

    static mox::LocalTime SystemLocalTime();

    // The snapshot day starts as today's day of the month, so a process
    // started inside the 02:00 hour takes no snapshot that day.
    explicit DailySnapshot(LocalClock clock = SystemLocalTime);

    void SetRun(Run run) { run_ = std::move(run); }

    // True when it started the snapshot: the day differs from the snapshot
    // day and the local hour is 2. The day is recorded before the snapshot
    // runs, so a failing snapshot is not repeated that day.
    bool Check();

    int snapshotDay() const { return snapshotDay_; }
    const LocalClock& clock() const { return clock_; }

private:
    LocalClock clock_;
    Run run_;
    int snapshotDay_;
};

}  // namespace host
