#pragma once
// The read-only HTTP endpoint of the status page: "/" for a person,
// "/metrics" for Prometheus; any other path or any method but GET gets 404.
// It answers from the last snapshot the service thread published and from
// the live counters, on a thread of its own: it never waits for the service
// thread and never touches the database.
//
// Thread contract: construction, Start and Stop on one thread (the service
// thread); Publish from any thread; live runs on the server's own thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "status/StatusSnapshot.h"

namespace httplib {
class Server;
}

namespace status {

class StatusServer {
public:
    struct Options {
        std::string address;  // Status/Address
        uint16_t port = 0;    // Status/Port
    };
    using Live = std::function<LiveCounters()>;

    StatusServer(Options options, Live live);
    ~StatusServer();
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    // Binds and starts the thread; false (with an error line) when the
    // address cannot be bound. The server goes on without its status page.
    bool Start();
    // Ends the thread after the answers in progress. Also done by the
    // destructor.
    void Stop();

    void Publish(std::shared_ptr<const StatusSnapshot> snapshot);
    std::shared_ptr<const StatusSnapshot> Current() const;

private:
    const Options options_;
    const Live live_;
    std::unique_ptr<httplib::Server> server_;
    mutable std::mutex mutex_;  // protects snapshot_
    std::shared_ptr<const StatusSnapshot> snapshot_;
    std::atomic<bool> stopped_{false};  // the listening loop has ended
    std::thread thread_;
};

}  // namespace status
