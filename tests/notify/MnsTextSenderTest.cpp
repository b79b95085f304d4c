// The shipment texts as a stand-in for the message service receives them.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

#include "FakeMns.h"
#include "mox/Log.h"
#include "notify/MnsTextSender.h"

namespace {

using korvane::test::FakeMns;
using korvane::test::Received;
using nlohmann::json;

// Sends shipment texts through a real sender to FakeMns, which records the requests and can hold
// back its answers, and checks signature, content, queueing, counts and log lines. Options and
// Text supply settings and a sample text, and Lines collects what is logged. Transfers run apart
// from the calling thread, so a test waits with waitFor, WaitIdle or a finished Stop before it
// checks their outcome. The fake service and Lines are declared before the sender, so the sender
// is destroyed first and both still exist while it ends.
constexpr const char* kSecret = "0123456789abcdefghijABCDEFGHIJ";
constexpr const char* kNamespace = "http://mns.example/doc/v1/";

// Log lines of any thread, for the status and warning lines.
class Lines {
public:
    // The observer keeps a pointer to this object and is called from the sender's side as well as
    // the test's, hence the mutex around lines_.
    Lines() {
        mox::Log::setObserver([this](mox::Log::Level, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back(text);
        });
    }
    // Clears the observer instead of putting an earlier one back, so one Lines object should be
    // alive at a time.
    ~Lines() { mox::Log::setObserver({}); }
    // Finds part within a single line, not across two. False means only that nothing matching has
    // been logged so far, so wait for the event first.
    bool contains(const std::string& part) {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The grace time for a stop keeps its default here; the test that needs a short one sets it
// afterwards.
notify::MnsOptions Options(const std::string& endpoint, std::size_t queueLimit = 10) {
    notify::MnsOptions o;
    o.endpoint = endpoint;
    o.accessKeyId = "LTAI0123456789ab";
    o.accessKeySecret = kSecret;
    o.signName = "科瓦纳";
    o.messageNamespace = kNamespace;
    o.connectTimeoutSeconds = 10;
    o.timeoutSeconds = 30;
    o.queueLimit = queueLimit;
    return o;
}

core::ShipmentText Text(bool multiParcel, const char* sendNumber = "2026-03-05-000") {
    core::ShipmentText t;
    t.multiParcel = multiParcel;
    t.sendNumber = sendNumber;
    t.signName = "科瓦纳";
    t.templateCode = multiParcel ? "SMS_71260141" : "SMS_71205108";
    t.item = "杯子\"套装\"";
    t.itemPart = " 1 / 2 ";
    t.itemDetail = "杯子，a\\b<c>&d";
    t.expressCompany = "顺丰";
    t.expressNumber = "SF\"1\"";
    t.receiver = "13800000000";
    return t;
}

// Computes the expected signature with OpenSSL directly, independent of the sender's code.
std::string Base64HmacSha1(const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    // The 20 bytes of a SHA-1 digest become 28 characters and a closing zero byte. A 64-byte
    // digest would need 88 characters and would not fit.
    unsigned char encoded[64];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), n);
}

// Empty lines inside the text are kept, but a newline at the very end adds no further line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MnsMessage, StringToSignHasSixLinesAndTheDateIsEnglishUtc) {
    const std::string date = notify::MnsDate(1496652577);  // 2017-06-05 08:49:37 UTC
    EXPECT_EQ("Mon, 05 Jun 2017 08:49:37 GMT", date);
    const std::string toSign = notify::MnsStringToSign(date);
    // Five newlines with none at the end make six lines. SplitLines alone could not show a
    // trailing newline, which would change the signature.
    EXPECT_EQ(5, std::count(toSign.begin(), toSign.end(), '\n'));
    EXPECT_NE('\n', toSign.back());
    EXPECT_EQ((std::vector<std::string>{"POST", "", "text/xml;charset=UTF-8", date,
                                        "x-mns-version:2015-06-06",
                                        "/topics/sms.topic-cn-hangzhou/messages"}),
              SplitLines(toSign));
}

TEST(MnsTextSender, TheServiceReceivesASignedMessageWhoseValuesArriveUnchanged) {
    FakeMns mns;
    Lines log;
    {
        notify::MnsTextSender sender(Options(mns.endpoint()));
        sender.Send(Text(false));
        sender.Send(Text(true));
        ASSERT_TRUE(mns.waitFor(2));
        // waitFor returns once the requests have arrived, which can be before their answers are
        // read. The status lines checked below need the sender to be idle.
        ASSERT_TRUE(sender.WaitIdle(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(log.contains("HttpPostFennickTrade:HttpPost respond code = 201"));
    EXPECT_TRUE(log.contains("HttpPostFennickItem :HttpPost respond code = 201"));
    EXPECT_FALSE(log.contains(kSecret));

    const auto received = mns.received();
    for (std::size_t k = 0; k < received.size(); ++k) {
        // Relies on the texts arriving in the order they were sent, the single parcel first.
        const bool multi = k == 1;
        const Received& r = received[k];
        const std::string date = r.header("Date");
        EXPECT_EQ(29u, date.size());
        EXPECT_EQ("2015-06-06", r.header("x-mns-version"));
        EXPECT_EQ("text/xml;charset=UTF-8", r.header("Content-Type"));
        // The date depends on the clock, so the signature is recomputed from the Date header that
        // actually arrived.
        EXPECT_EQ("MNS LTAI0123456789ab:" + Base64HmacSha1(kSecret, notify::MnsStringToSign(date)),
                  r.header("Authorization"));
        EXPECT_EQ(date, SplitLines(notify::MnsStringToSign(date))[3]);

        // The values are unwrapped in three steps: the XML, the JSON text in DirectSMS, and
        // SmsParams, which is a string holding JSON again. Each step undoes one layer of escaping.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(r.body.c_str())) << r.body;
        const pugi::xml_node message = doc.child("Message");
        EXPECT_STREQ(kNamespace, message.attribute("xmlns").value());
        EXPECT_STREQ("sms-message", message.child("MessageBody").text().get());
        const json direct =
            json::parse(message.child("MessageAttributes").child("DirectSMS").text().get());
        EXPECT_EQ("科瓦纳", direct["FreeSignName"]);
        EXPECT_EQ(multi ? "SMS_71260141" : "SMS_71205108", direct["TemplateCode"]);
        EXPECT_EQ("multiContent", direct["Type"]);
        EXPECT_EQ(!multi, direct.contains("Receiver"));
        // The key is read only where it must exist, since [] on a const json object requires the
        // key to be present.
        if (!multi) {
            EXPECT_EQ("13800000000", direct["Receiver"]);
        }
        const json params = json::parse(direct["SmsParams"].get<std::string>());
        const json& values = params["13800000000"];
        EXPECT_EQ("杯子\"套装\"", values["Item"]);
        EXPECT_EQ("杯子，a\\b<c>&d", values["ItemDetail"]);
        EXPECT_EQ("顺丰", values["ExpressCorp"]);
        EXPECT_EQ("SF\"1\"", values["ExpressNumber"]);
        EXPECT_EQ(multi, values.contains("ItemPart"));
        if (multi) {
            EXPECT_EQ(" 1 / 2 ", values["ItemPart"]);
        }
    }
}

TEST(MnsTextSender, SendReturnsBeforeTheServiceAnswersAndAFullQueueDrops) {
    FakeMns mns;
    mns.hold();
    Lines log;
    // A limit of one is enough for S-2, because the message in flight does not count as queued.
    // S-3 is then dropped and logged by its send number.
    notify::MnsTextSender sender(Options(mns.endpoint(), 1));
    sender.Send(Text(false, "S-1"));
    // Without this wait S-1 could still occupy the one place in the queue, and S-2 would be
    // dropped instead of S-3.
    ASSERT_TRUE(mns.waitFor(1));      // in flight, and its answer held back
    sender.Send(Text(false, "S-2"));  // queued
    sender.Send(Text(false, "S-3"));  // the queue is full
    EXPECT_TRUE(log.contains("S-3"));
    EXPECT_FALSE(log.contains("S-2"));
    EXPECT_FALSE(log.contains("respond code"));
    mns.release();
    ASSERT_TRUE(sender.WaitIdle(std::chrono::seconds(20)));
    EXPECT_EQ(2u, mns.received().size());
    // The counts of the status page.
    EXPECT_EQ(2u, sender.Sent());
    EXPECT_EQ(0u, sender.Failed());
    EXPECT_EQ(1u, sender.Dropped());
    EXPECT_EQ(0u, sender.Queued());
}

TEST(MnsTextSender, StopFinishesTheMessageInFlightAndCountsTheRest) {
    FakeMns mns;
    mns.hold();
    Lines log;
    notify::MnsTextSender sender(Options(mns.endpoint()));
    for (const char* n : {"S-1", "S-2", "S-3"}) sender.Send(Text(false, n));
    ASSERT_TRUE(mns.waitFor(1));
    // Stop waits for the message in flight, which ends only after the release below, so it needs a
    // thread of its own.
    std::thread stopper([&] { sender.Stop(); });
    while (sender.Queued() != 0) std::this_thread::yield();  // Stop has taken the rest
    // Released only once the queue is empty. Earlier, the sender could go on to S-2, and the
    // counts would no longer be one sent and two dropped.
    mns.release();
    stopper.join();
    EXPECT_TRUE(log.contains("HttpPostFennickTrade:HttpPost respond code = 201"));
    EXPECT_TRUE(log.contains("2 条短信未发送"));
    EXPECT_EQ(1u, mns.received().size());
    EXPECT_EQ(1u, sender.Sent());
    EXPECT_EQ(2u, sender.Dropped());
}

// A service that takes the request and never answers: the stop ends the
// transfer after its grace time instead of waiting for the 30 s time-out,
// and the unsent count is logged whatever it is.
TEST(MnsTextSender, AStopAbortsTheMessageInFlightAfterItsGraceAndCountsItUnsent) {
    struct Case {
        const char* what;
        std::vector<const char*> sendNumbers;
        const char* logged;
    };
    const Case cases[] = {
        {"nothing sent", {}, "短信发送停止：0 条短信未发送"},
        {"one in flight", {"S-1"}, "短信发送停止：1 条短信未发送"},
        {"one in flight, two queued", {"S-1", "S-2", "S-3"}, "短信发送停止：3 条短信未发送"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMns mns;
        mns.hold();  // released only when mns goes, after the sender
        Lines log;
        notify::MnsOptions options = Options(mns.endpoint());
        // Shortens the wait before the transfer is aborted, as the service never answers in this
        // test.
        options.stopGraceMilliseconds = 200;
        notify::MnsTextSender sender(options);
        for (const char* n : c.sendNumbers) sender.Send(Text(false, n));
        // With nothing sent no request would arrive, and the wait could not succeed.
        if (!c.sendNumbers.empty()) {
            ASSERT_TRUE(mns.waitFor(1));
        }
        // Stop runs in a task so that the wait for it can be limited. The future's destructor
        // still joins the task, so even a failed assertion lets Stop finish before the sender
        // goes.
        auto stopped = std::async(std::launch::async, [&] { sender.Stop(); });
        // A safety net far below the transfer's own time-out of 30 s.
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(0u, sender.Sent());
        EXPECT_EQ(0u, sender.Failed());
        // An aborted message counts as dropped and not as failed, although the service has
        // received it: three texts give three dropped and one received.
        EXPECT_EQ(c.sendNumbers.size(), sender.Dropped());
        EXPECT_EQ(c.sendNumbers.empty() ? 0u : 1u, mns.received().size());
    }
}

TEST(MnsTextSender, AnUnreachableServiceIsLoggedWithStatusZero) {
    Lines log;
    // Expects no listener on this local port. Without an HTTP answer the logged status is 0, and
    // the text counts as failed, not dropped.
    notify::MnsTextSender sender(Options("http://127.0.0.1:1"));
    sender.Send(Text(false));
    ASSERT_TRUE(sender.WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(log.contains("HttpPostFennickTrade:HttpPost respond code = 0"));
    EXPECT_EQ(0u, sender.Sent());
    EXPECT_EQ(1u, sender.Failed());
}

}  // namespace
