#pragma once
// The service thread's share of every tick after the database: run every
// request the network thread has queued, then, once a day in the 02:00 hour,
// start the stock snapshot.
//
// Thread contract: everything here runs on the service thread. The receive
// queue behind PopReceived locks on its own.

#include <functional>

#include "mox/Time.h"
#include "net/QueueEntry.h"

class RequestWorker {
public:
    // Local calendar time now; tests inject their own.
    using LocalClock = std::function<mox::LocalTime()>;
    // The oldest received entry, or an empty one when the queue is empty.
    using PopReceived = std::function<ReceivedEntry()>;
    // Runs one request from the connection it came from.
    using Dispatch =
        std::function<void(const mox::SharedPtr<CCmdKorvaneRequest>&, const ConnectionPtr&)>;
    // Logs out the users of a connection that was lost.
    using ConnectionLost = std::function<void(const ConnectionPtr&)>;
    using Snapshot = std::function<void()>;

    static mox::LocalTime SystemLocalTime();

    // The snapshot day starts as today's day of the month, so a process
    // started inside the 02:00 hour takes no snapshot that day.
    explicit RequestWorker(LocalClock clock = SystemLocalTime);

    // Until pop and dispatch are set the worker runs no requests.
    void SetQueue(PopReceived pop, Dispatch dispatch, ConnectionLost lost = {});
    void SetSnapshot(Snapshot snapshot) { snapshot_ = std::move(snapshot); }

    // One step: drain the receive queue, then the daily snapshot check.
    void Step();
    // Takes entries until the queue is empty, also those that arrive meanwhile.
    // Only request envelopes (head type 270) are run; others are dropped. A
    // lost connection is handed to the logout in its place among the requests.
    void DrainReceived();
    // True when it started the snapshot: the day differs from the snapshot day
    // and the local hour is 2. The day is recorded before the snapshot runs,
    // so a failing snapshot is not repeated that day.
    bool CheckDailySnapshot();

    int snapshotDay() const { return snapshotDay_; }

private:
    LocalClock clock_;
    PopReceived pop_;
    Dispatch dispatch_;
    ConnectionLost lost_;
    Snapshot snapshot_;
    int snapshotDay_;
};
