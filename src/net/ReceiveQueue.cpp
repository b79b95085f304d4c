#include "net/ReceiveQueue.h"

#include <algorithm>

namespace net {

// bound_ is initialised first because the login share is computed from it. A bound of 100 gives
// 25; a bound of 3 gives 0, which is raised to 1.
ReceiveQueue::ReceiveQueue(int32_t bound)
    : bound_(std::max<int32_t>(bound, 1)),
      boundBeforeLogin_(std::max<std::size_t>(static_cast<std::size_t>(bound_) / 4, 1)) {}

bool ReceiveQueue::WaitForRoom(bool loggedIn) {
    mox::MutexLock lock(lock_);
    if (requests_ < static_cast<std::size_t>(bound_) &&
        (loggedIn || requestsBeforeLogin_ < boundBeforeLogin_))
        return true;
    roomWanted_ = true;
    return false;
}

void ReceiveQueue::Push(ReceivedEntry entry) {
    {
        mox::MutexLock lock(lock_);
        const Key key = entry.connection.get();
        Waiting waiting;
        waiting.beforeLogin = !entry.connectionLost && !entry.connection->HasLogin();
        waiting.entry = std::move(entry);
        const bool held = held_.count(key) > 0;
        if (!waiting.entry.connectionLost && !held) {
            ++requests_;
            requestsBeforeLogin_ += waiting.beforeLogin ? 1 : 0;
            count_.store(requests_, std::memory_order_relaxed);
        }
        Line& line = lines_[key];
        // A running connection rejoins the turn when its lane is done.
        if (line.entries.empty() && !line.running && !held)
            turn_.push_back(key);
        line.entries.push_back(std::move(waiting));
    }
    ready_.notify_one();
}

void ReceiveQueue::released(const Waiting& waiting) {
    if (waiting.entry.connectionLost)
        return;
    --requests_;
    requestsBeforeLogin_ -= waiting.beforeLogin ? 1 : 0;
    count_.store(requests_, std::memory_order_relaxed);
}

ReceivedEntry ReceiveQueue::Pop(std::chrono::milliseconds wait) {
    ReceivedEntry taken;
    bool wake = false;
    {
        mox::MutexLock lock(lock_);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (bool waited = false;; waited = true) {
            if (!resumed_.empty()) {
                taken = std::move(resumed_.front());
                resumed_.pop_front();
                return taken;
            }
            if (stopped_ && waited)
                return {};
            if (!stopped_ && !turn_.empty()) {
                Line& line = lines_[turn_.front()];
                turn_.pop_front();
                Waiting waiting = std::move(line.entries.front());
                line.entries.pop_front();
                line.running = true;
                released(waiting);
                taken = std::move(waiting.entry);
                wake = roomDue();
                break;
            }
            if (ready_.wait_until(lock_, deadline) == std::cv_status::timeout && resumed_.empty())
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
        auto it = lines_.find(connection.get());
        if (it == lines_.end() || !it->second.running)
            return;
        it->second.running = false;
        if (it->second.entries.empty()) {
            lines_.erase(it);
        } else if (held_.count(it->first) == 0) {
            // Behind the connections that waited meanwhile.
            turn_.push_back(it->first);
            more = true;
        }
    }
    if (more)
        ready_.notify_one();
}

bool ReceiveQueue::roomDue() {
    if (!roomWanted_ || requests_ >= static_cast<std::size_t>(bound_))
        return false;
    roomWanted_ = false;
    return true;
}

void ReceiveQueue::recount(const Line& line, bool counted) {
    std::size_t requests = 0, beforeLogin = 0;
    for (const Waiting& waiting : line.entries) {
        if (waiting.entry.connectionLost)
            continue;
        ++requests;
        beforeLogin += waiting.beforeLogin ? 1 : 0;
    }
    if (counted) {
        requests_ += requests;
        requestsBeforeLogin_ += beforeLogin;
    } else {
        requests_ -= requests;
        requestsBeforeLogin_ -= beforeLogin;
    }
    count_.store(requests_, std::memory_order_relaxed);
}

void ReceiveQueue::Hold(const ClientConnection* connection) {
    bool wake = false;
    {
        mox::MutexLock lock(lock_);
        if (!held_.insert(connection).second)
            return;
        auto it = lines_.find(connection);
        if (it == lines_.end())
            return;
        turn_.erase(std::remove(turn_.begin(), turn_.end(), connection), turn_.end());
        recount(it->second, false);
        wake = roomDue();
    }
    if (wake && roomHook_)
        roomHook_();
}

void ReceiveQueue::Release(const ClientConnection* connection) {
    bool more = false;
    {
        mox::MutexLock lock(lock_);
        if (held_.erase(connection) == 0)
            return;
        auto it = lines_.find(connection);
        if (it == lines_.end())
            return;
        recount(it->second, true);
        if (!it->second.running && !it->second.entries.empty()) {
            turn_.push_back(connection);
            more = true;
        }
    }
    if (more)
        ready_.notify_one();
}

void ReceiveQueue::Resume(ReceivedEntry entry) {
    {
        mox::MutexLock lock(lock_);
        resumed_.push_back(std::move(entry));
    }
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
    std::deque<Waiting> released;
    {
        mox::MutexLock lock(lock_);
        for (auto it = lines_.begin(); it != lines_.end();) {
            for (Waiting& waiting : it->second.entries) released.push_back(std::move(waiting));
            it->second.entries.clear();
            it = it->second.running ? std::next(it) : lines_.erase(it);
        }
        turn_.clear();
        held_.clear();
        resumed_.clear();
        requests_ = 0;
        requestsBeforeLogin_ = 0;
        count_.store(0, std::memory_order_relaxed);
    }
}

}  // namespace net
