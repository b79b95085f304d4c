/*
 * Handles queued entries through the callbacks it was given, one by one until none is left, and
 * then checks the clock for the daily snapshot.
 */
#include "host/RequestWorker.h"

#include "mox/Log.h"

mox::LocalTime RequestWorker::SystemLocalTime() {
    return mox::Time::now().getLocalTime();
}

// clock_ is declared before snapshotDay_, so it is already set when it is called here.
RequestWorker::RequestWorker(LocalClock clock)
    : clock_(std::move(clock)), snapshotDay_(clock_().day) {}

void RequestWorker::SetQueue(PopReceived pop, Dispatch dispatch, ConnectionLost lost) {
    pop_ = std::move(pop);
    dispatch_ = std::move(dispatch);
    lost_ = std::move(lost);
}

void RequestWorker::Step() {
    DrainReceived();
    CheckDailySnapshot();
}

void RequestWorker::DrainReceived() {
    if (!pop_ || !dispatch_)
        return;
    while (ReceivedEntry entry = pop_()) {
        if (entry.connectionLost) {
            if (lost_)
                lost_(entry.connection);
        } else if (entry.envelope->headType == wire::kHeadKorvaneRequest) {
            dispatch_(entry.envelope, entry.connection);
        }
    }
}

bool RequestWorker::CheckDailySnapshot() {
    mox::LocalTime now = clock_();
    // Started on the 14th, it fires on the 15th between 02:00 and 02:59, records 15 and rests
    // until the 16th.
    if (now.day == snapshotDay_ || now.hour != 2)
        return false;
    mox::Log::message("SaveRepertoryQuery");
    snapshotDay_ = now.day;
    if (snapshot_)
        snapshot_();
    return true;
}
