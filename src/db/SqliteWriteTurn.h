#pragma once
// Turns for the write lock of one SQLite file among the sessions of this
// process (the service lanes, the snapshot's session). SQLite lets one
// writer at a time and makes the others wait in its busy handler, which
// sleeps (1, 2, 5 … 100 ms) and tries again: a session that writes
// transaction after transaction (an import in batches) takes the lock again
// the moment it lets go, and a waiting writer mostly wakes to find it taken
// again. Here writers queue in the order they asked, so a waiting writer
// waits for at most the transaction that holds the lock. Writers of other
// processes are still waited for by the busy handler.
//
// Thread contract: safe from any thread; one turn per database file, shared
// by every session of the process that opens the file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "mox/ThreadAnnotations.h"

namespace db {

class SqliteWriteTurn {
public:
    // The turn of a file, made on first use; path as the sessions open it.
    static std::shared_ptr<SqliteWriteTurn> ForFile(const std::string& path);

    // Waits until every writer that asked earlier has had its turn; false
    // when that takes longer than timeout (the turn is then not held).
    bool Take(std::chrono::milliseconds timeout) EXCLUDES(lock_);
    // Ends the caller's turn; the next writer in line goes.
    void Give() EXCLUDES(lock_);
    // The holder of the turn: another writer waits for it. Without the
    // lock, as a long writer asks it after every statement.
    bool Wanted() const;

private:
    void advanceLocked() REQUIRES(lock_);

    mox::Mutex lock_;  // the turn's line
    std::condition_variable_any changed_;
    uint64_t next_ GUARDED_BY(lock_) = 0;          // the ticket the next writer draws
    uint64_t serving_ GUARDED_BY(lock_) = 0;       // the ticket whose turn it is
    std::set<uint64_t> gaveUp_ GUARDED_BY(lock_);  // tickets whose writers timed out
    std::atomic<int> waiting_{0};                  // writers in Take, waiting
};

}  // namespace db
