#include "status/StatusServer.h"

#include <httplib.h>

#include "mox/Log.h"
#include "status/PrometheusText.h"
#include "status/StatusPage.h"

namespace status {

namespace {

// A person or a scraper asks for one page at a time; one worker is plenty
// and keeps the endpoint from taking more than its share of the machine.
// Each connection gets one answer and is closed, so that a browser keeping
// its connection open does not hold the worker from the next scrape; a
// client that stalls holds it for the time-out at most.
constexpr int kWorkers = 1;
constexpr time_t kTimeoutSeconds = 2;

}  // namespace

StatusServer::StatusServer(Options options, Live live)
    : options_(std::move(options)),
      live_(std::move(live)),
      server_(std::make_unique<httplib::Server>()),
      snapshot_(std::make_shared<const StatusSnapshot>()) {
    httplib::Server& server = *server_;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_read_timeout(kTimeoutSeconds, 0);
    server.set_write_timeout(kTimeoutSeconds, 0);
    server.set_keep_alive_max_count(1);
    // Only GET carries no body worth reading.
    server.set_payload_max_length(4096);
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET")
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 404;
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(RenderStatusPage(*Current(), live_()), "text/html; charset=utf-8");
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(FormatMetrics(*Current(), live_()), kPrometheusContentType);
    });
}

StatusServer::~StatusServer() {
    Stop();
}

bool StatusServer::Start() {
    if (!server_->bind_to_port(options_.address, options_.port)) {
        mox::Log::error("status page: cannot listen on %s:%u", options_.address.c_str(),
                        static_cast<unsigned>(options_.port));
        mox::Log::whistle(false);
        return false;
    }
    mox::Log::message("status page: http://%s:%u/", options_.address.c_str(),
                      static_cast<unsigned>(options_.port));
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        stopped_.store(true);
    });
    return true;
}

void StatusServer::Stop() {
    if (!thread_.joinable())
        return;
    // A stop before the thread has begun to listen would be lost, and the
    // join would wait for ever.
    while (!server_->is_running() && !stopped_.load()) std::this_thread::yield();
    server_->stop();
    thread_.join();
}

void StatusServer::Publish(std::shared_ptr<const StatusSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
}

std::shared_ptr<const StatusSnapshot> StatusServer::Current() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

}  // namespace status
