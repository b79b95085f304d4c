#include "notify/MnsMessage.h"

#include <cstdio>

#include "mox/Markup.h"
#include "mox/Utility.h"

namespace notify {

namespace {

// This and the content type go into both the signed text and the header lines; sharing the
// constants keeps the two equal, without which the signature would not match.
constexpr const char* kVersionHeader = "x-mns-version:2015-06-06";
constexpr const char* kContentType = "text/xml;charset=UTF-8";

// "\"name\":\"value\"" with value already escaped for its place.
std::string Member(const char* name, const std::string& escapedValue) {
    return std::string("\"") + name + "\":\"" + escapedValue + "\"";
}

std::string SmsParams(const core::ShipmentText& t) {
    std::string params = "{" + Member("Item", JsonEscape(t.item));
    if (t.multiParcel)
        params += "," + Member("ItemPart", JsonEscape(t.itemPart));
    params += "," + Member("ItemDetail", JsonEscape(t.itemDetail));
    params += "," + Member("ExpressCorp", JsonEscape(t.expressCompany));
    params += "," + Member("ExpressNumber", JsonEscape(t.expressNumber));
    params += "}";
    return "{\"" + JsonEscape(t.receiver) + "\":" + params + "}";
}

std::string DirectSms(const core::ShipmentText& t) {
    std::string members = Member("FreeSignName", JsonEscape(t.signName)) + ", " +
                          Member("TemplateCode", JsonEscape(t.templateCode)) + ", ";
    if (!t.multiParcel)
        members += Member("Receiver", JsonEscape(t.receiver)) + ", ";
    members += Member("SmsParams", JsonEscape(SmsParams(t))) + ", ";
    members += Member("Type", "multiContent");
    return "{" + members + "}";
}

}  // namespace

// The fields of tm index the tables directly, as both count from 0 (Sunday, January), while the
// year counts from 1900. A utc of 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string MnsDate(std::time_t utc) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&utc, &tm);
    char buffer[64];  // 29 characters are expected; the rest is headroom
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buffer;
}

// The second of the six lines is empty but must stay, as the signature covers the exact text.
std::string MnsStringToSign(const std::string& date) {
    return std::string("POST\n\n") + kContentType + "\n" + date + "\n" + kVersionHeader + "\n" +
           kMnsTopicPath;
}

std::string MnsUrl(const MnsOptions& options) {
    return options.endpoint + kMnsTopicPath;
}

// The date is a parameter, not read from the clock here, so the signed date and the Date header
// cannot differ.
std::vector<std::string> MnsHeaderLines(const MnsOptions& options, const std::string& date) {
    const std::string signature =
        CMOXUtility::GetHMACSHA1(options.accessKeySecret, MnsStringToSign(date));
    return {kVersionHeader, std::string("Content-Type:") + kContentType, "Date:" + date,
            "Authorization:MNS " + options.accessKeyId + ":" + signature};
}

std::string MnsMessageBody(const std::string& messageNamespace, const core::ShipmentText& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
           "<Message xmlns=\"" +
           XmlEscape(messageNamespace, true) +
           "\">"
           "<MessageBody>sms-message</MessageBody>"
           "<MessageAttributes>"
           "<DirectSMS>" +
           XmlEscape(DirectSms(text)) +
           "</DirectSMS>"
           "</MessageAttributes>"
           "</Message>";
}

std::string JsonEscape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string XmlEscape(const std::string& value, bool inAttribute) {
    return mox::EscapeMarkup(value,
                             inAttribute ? mox::MarkupQuotes::Double : mox::MarkupQuotes::Kept);
}

}  // namespace notify
