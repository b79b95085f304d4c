#pragma once
// The request that publishes one shipment text to the SMS topic of the
// message service: its date, signature, header lines and XML body. Pure
// functions, so that what goes over the wire can be checked without it.
//
// Safe to call from any thread.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/ShipmentTexts.h"

namespace notify {

// The Sms section of the settings, handed down by the host (the defaults
// are the settings list's, not written here).
struct MnsOptions {
    std::string endpoint;  // scheme and host, no trailing "/"
    std::string accessKeyId;
    std::string accessKeySecret;  // never logged
    std::string signName;
    std::string messageNamespace;    // xmlns of the Message element
    long connectTimeoutSeconds = 0;  // [Sms] ConnectTimeoutSeconds
    long timeoutSeconds = 0;         // [Sms] TimeoutSeconds
    std::size_t queueLimit = 0;      // [Sms] QueueLimit
    // How long a stop lets the message in flight go on before aborting it.
    long stopGraceMilliseconds = 5000;
};

inline constexpr const char* kMnsTopicPath = "/topics/sms.topic-cn-hangzhou/messages";

// "Mon, 05 Jun 2017 08:49:37 GMT": UTC, English names whatever the locale.
std::string MnsDate(std::time_t utc);
// Six lines joined by "\n", none after the last.
std::string MnsStringToSign(const std::string& date);
std::string MnsUrl(const MnsOptions& options);
// In sending order, each "Name:value" without a blank after the colon.
std::vector<std::string> MnsHeaderLines(const MnsOptions& options, const std::string& date);
// The XML body; every value is escaped for each level it passes through
// (a JSON text inside a JSON text inside XML), so no value can change the
// structure of the message. UTF-8.
std::string MnsMessageBody(const std::string& messageNamespace, const core::ShipmentText& text);

// A JSON string's content for value, without the surrounding quotes.
std::string JsonEscape(const std::string& value);
// XML character data for value; in an attribute the double quote too.
std::string XmlEscape(const std::string& value, bool inAttribute = false);

}  // namespace notify
