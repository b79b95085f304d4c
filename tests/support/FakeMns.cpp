/*
 * Records each POST to one topic path and answers it with 201. A request is stored before it waits
 * at the gate, so waitFor() can see it while its sender still has no answer. The gate works once
 * per object: after release() a further hold() changes nothing.
 */
#include "FakeMns.h"

#include <httplib.h>
#include <strings.h>

#include <chrono>

namespace korvane::test {

namespace {
constexpr const char* kTopicPath = "/topics/sms.topic-cn-hangzhou/messages";
}

std::string Received::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return "";
}

FakeMns::FakeMns() : server_(std::make_unique<httplib::Server>()) {
    server_->Post(kTopicPath, [this](const httplib::Request& req, httplib::Response& res) {
        std::shared_future<void> gate;
        {
            std::lock_guard lock(mutex_);
            received_.push_back({{req.headers.begin(), req.headers.end()}, req.body});
            arrived_.notify_all();
            // Copied under the lock but awaited outside it, since release() needs the same mutex
            // to open the gate.
            gate = gate_;
        }
        if (gate.valid())
            gate.wait();
        res.status = 201;
    });
    // Binding before the thread starts makes the port known when the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

FakeMns::~FakeMns() {
    // Handlers still held must finish first, or join() would hang.
    release();
    server_->stop();
    thread_.join();
}

std::string FakeMns::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeMns::hold() {
    std::lock_guard lock(mutex_);
    if (!gate_.valid())
        gate_ = release_.get_future().share();
}

void FakeMns::release() {
    std::lock_guard lock(mutex_);
    if (gate_.valid() && !released_) {
        released_ = true;
        release_.set_value();
    }
}

bool FakeMns::waitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return received_.size() >= n; });
}

std::vector<Received> FakeMns::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

}  // namespace korvane::test
