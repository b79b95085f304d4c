#pragma once
// A local HTTP server that stands in for the message service: it answers
// every POST to the SMS topic with 201 and keeps what arrived. hold() makes
// every later request wait for its answer until release(), so a test can
// see that nobody waits for the service.
//
// Thread contract: the server runs on a thread of its own; every method may
// be called from any thread (state below is protected by mutex_).

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace korvane::test {

struct Received {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;  // "" when absent
};

class FakeMns {
public:
    FakeMns();
    ~FakeMns();
    FakeMns(const FakeMns&) = delete;
    FakeMns& operator=(const FakeMns&) = delete;

    std::string endpoint() const;  // "http://127.0.0.1:<port>"
    void hold();
    void release();
    // Waits until n requests have arrived (false after a safety net of 20 s).
    bool waitFor(std::size_t n);
    std::vector<Received> received();

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> received_;
    std::promise<void> release_;
    std::shared_future<void> gate_;
    bool released_ = false;
};

}  // namespace korvane::test
