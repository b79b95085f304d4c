#include "notify/MnsTextSender.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "mox/Log.h"

namespace notify {

namespace {

// The response body is not used; without a write function libcurl would
// print it to standard output.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The steady clock does not jump when the system time is changed, so the abort time stays
// comparable.
int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libcurl's progress callback; abortAt is the sender's abort time. Non-zero
// ends the transfer.
int AbortWhenDue(void* abortAt, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* at = static_cast<const std::atomic<int64_t>*>(abortAt);
    return SteadyNanoseconds() >= at->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

MnsTextSender::MnsTextSender(MnsOptions options) : options_(std::move(options)) {
    InitCurlOnce();
    thread_ = std::thread([this] { run(); });
}

MnsTextSender::~MnsTextSender() {
    Stop();
}

// The first call does the work; later ones, such as the destructor's, return at once. It must not
// run on the sender thread, which cannot join itself. With 3 texts queued and one aborted in
// flight it logs 4 unsent: 3 are counted as dropped here, the fourth in Run.
void MnsTextSender::Stop() {
    std::size_t unsent = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        unsent = queue_.size();
        queue_.clear();
        dropped_.fetch_add(unsent, std::memory_order_relaxed);
        // Milliseconds to nanoseconds in 64 bits: 5000 becomes 5,000,000,000, too large for a
        // 32-bit long.
        abortAt_.store(SteadyNanoseconds() + int64_t{options_.stopGraceMilliseconds} * 1000000,
                       std::memory_order_relaxed);
    }
    wake_.notify_all();
    thread_.join();
    // Read without the mutex, as the thread that writes it has been joined.
    if (abortedInFlight_)
        ++unsent;
    mox::Log::warning("短信发送停止：%zu 条短信未发送", unsent);
}

std::size_t MnsTextSender::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MnsTextSender::Send(core::ShipmentText text) {
    bool stopped = false;
    {
        std::lock_guard lock(mutex_);
        stopped = stopping_;
        if (!stopped && queue_.size() < options_.queueLimit) {
            queue_.push_back(std::move(text));
            wake_.notify_one();
            return;
        }
    }
    dropped_.fetch_add(1, std::memory_order_relaxed);
    mox::Log::warning(
        stopped ? "短信发送已停止，丢弃发货号 %s 的短信" : "短信队列已满，丢弃发货号 %s 的短信",
        text.sendNumber.c_str());
}

// True once nothing is queued or in flight, false on timeout. Idle does not mean delivered: failed
// and dropped texts end the wait as well.
bool MnsTextSender::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !inFlight_; });
}

void MnsTextSender::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            break;
        core::ShipmentText text = std::move(queue_.front());
        queue_.pop_front();
        inFlight_ = true;
        lock.unlock();
        bool aborted = false;
        const long status = post(text, aborted);
        if (aborted)
            dropped_.fetch_add(1, std::memory_order_relaxed);
        else
            (status >= 200 && status < 300 ? sent_ : failed_)
                .fetch_add(1, std::memory_order_relaxed);
        mox::Log::message(text.multiParcel ? "HttpPostFennickItem :HttpPost respond code = %d"
                                           : "HttpPostFennickTrade:HttpPost respond code = %d",
                          static_cast<int>(status));
        lock.lock();
        inFlight_ = false;
        abortedInFlight_ = abortedInFlight_ || aborted;
        if (queue_.empty())
            idle_.notify_all();
    }
    inFlight_ = false;
    idle_.notify_all();
}

long MnsTextSender::post(const core::ShipmentText& text, bool& aborted) {
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;
    const std::string date = MnsDate(std::time(nullptr));
    curl_slist* headers = nullptr;
    for (const std::string& line : MnsHeaderLines(options_, date))
        headers = curl_slist_append(headers, line.c_str());
    // Not a header that is sent: it keeps libcurl from waiting for a
    // "100 Continue" before a longer body.
    headers = curl_slist_append(headers, "Expect:");
    const std::string url = MnsUrl(options_);
    const std::string body = MnsMessageBody(options_.messageNamespace, text);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // Called about once a second while nothing moves: a stop waits for the
    // message in flight no longer than its grace time and that second.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenDue);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abortAt_);
    // Otherwise the outcome shows in the status.
    aborted = curl_easy_perform(curl) == CURLE_ABORTED_BY_CALLBACK;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return status;
}

}  // namespace notify
