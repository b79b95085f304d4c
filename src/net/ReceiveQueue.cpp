#include "net/ReceiveQueue.h"

#include <algorithm>

ReceiveQueue::ReceiveQueue(int32_t bound) : bound_(std::max<int32_t>(bound, 1)) {}

bool ReceiveQueue::WaitForRoom() {
    mox::MutexLock lock(lock_);
    if (requests_ < static_cast<std::size_t>(bound_))
        return true;
    roomWanted_ = true;
    return false;
}

void ReceiveQueue::Push(ReceivedEntry entry) {
    {
        mox::MutexLock lock(lock_);
        entries_.push_back(std::move(entry));
        recount();
    }
    ready_.notify_one();
}

bool ReceiveQueue::runningLocked(const ClientConnection* connection) const {
    return std::find(running_.begin(), running_.end(), connection) != running_.end();
}

void ReceiveQueue::recount() {
    std::size_t requests = 0;
    for (const ReceivedEntry& entry : entries_) requests += entry.connectionLost ? 0 : 1;
    requests_ = requests;
    count_.store(requests, std::memory_order_relaxed);
}

ReceivedEntry ReceiveQueue::Pop(std::chrono::milliseconds wait) {
    ReceivedEntry taken;
    bool wake = false;
    {
        mox::MutexLock lock(lock_);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (stopped_)
                return {};
            // Entries of a running connection wait for it; at most one per
            // lane is running, so few are passed over.
            auto it = entries_.begin();
            while (it != entries_.end() && runningLocked(it->connection.get())) ++it;
            if (it != entries_.end()) {
                taken = std::move(*it);
                entries_.erase(it);
                running_.push_back(taken.connection.get());
                if (!taken.connectionLost) {
                    --requests_;
                    count_.store(requests_, std::memory_order_relaxed);
                }
                if (roomWanted_ && requests_ < static_cast<std::size_t>(bound_)) {
                    roomWanted_ = false;
                    wake = true;
                }
                break;
            }
            if (ready_.wait_until(lock_, deadline) == std::cv_status::timeout)
                return {};
        }
    }
    if (wake && roomHook_)
        roomHook_();
    return taken;
}

void ReceiveQueue::Done(const ConnectionPtr& connection) {
    bool more = false;
    {
        mox::MutexLock lock(lock_);
        auto it = std::find(running_.begin(), running_.end(), connection.get());
        if (it != running_.end())
            running_.erase(it);
        more = std::any_of(entries_.begin(), entries_.end(),
                           [&](const ReceivedEntry& e) { return e.connection == connection; });
    }
    // Its next entry may have been passed over by every lane meanwhile.
    if (more)
        ready_.notify_one();
}

void ReceiveQueue::Stop() {
    {
        mox::MutexLock lock(lock_);
        stopped_ = true;
    }
    ready_.notify_all();
}

void ReceiveQueue::Clear() {
    std::deque<ReceivedEntry> released;
    {
        mox::MutexLock lock(lock_);
        released.swap(entries_);
        recount();
    }
}
