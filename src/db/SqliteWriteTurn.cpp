#include "db/SqliteWriteTurn.h"

#include <filesystem>
#include <map>

namespace db {

std::shared_ptr<SqliteWriteTurn> SqliteWriteTurn::ForFile(const std::string& path) {
    static mox::Mutex registryLock;
    static std::map<std::string, std::weak_ptr<SqliteWriteTurn>> turns;
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec || key.empty())
        key = path;
    mox::MutexLock lock(registryLock);
    std::weak_ptr<SqliteWriteTurn>& slot = turns[key];
    std::shared_ptr<SqliteWriteTurn> turn = slot.lock();
    if (!turn) {
        turn = std::make_shared<SqliteWriteTurn>();
        slot = turn;
    }
    return turn;
}

bool SqliteWriteTurn::Take(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    mox::MutexLock lock(lock_);
    const uint64_t ticket = next_++;
    if (serving_ == ticket)
        return true;
    waiting_.fetch_add(1, std::memory_order_relaxed);
    while (serving_ != ticket) {
        if (changed_.wait_until(lock_, deadline) == std::cv_status::timeout && serving_ != ticket) {
            gaveUp_.insert(ticket);
            waiting_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
    }
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void SqliteWriteTurn::Give() {
    {
        mox::MutexLock lock(lock_);
        ++serving_;
        advanceLocked();
    }
    changed_.notify_all();
}

bool SqliteWriteTurn::Wanted() const {
    return waiting_.load(std::memory_order_relaxed) > 0;
}

void SqliteWriteTurn::advanceLocked() {
    while (gaveUp_.erase(serving_) != 0) ++serving_;
}

}  // namespace db
