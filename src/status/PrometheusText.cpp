/*
 * Renders the server's state as one page in the Prometheus text format. FormatMetrics takes the
 * service thread's snapshot and the live counters and writes through a single MetricsWriter, which
 * appends to one growing string. A family's HELP and TYPE lines come first, followed by all
 * samples of that family, since the format wants them in one group. Metrics without labels come
 * from a table; lanes and commands are loops that add a label per entry. Text passes through the
 * escaping functions and numbers through FormatSampleValue on the way out.
 */
#include "status/PrometheusText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace status {

namespace {

// Works in a single pass, so a backslash it adds is not escaped again. A line break has to become
// the two characters \n because the format ends an entry at the end of the line.
std::string Escape(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quotes)
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// A gauge or counter of one sample without labels.
struct Single {
    const char* name;
    const char* help;
    const char* type;
    // A plain function pointer is enough because the lambdas in the table capture nothing, and it
    // lets the table be constexpr. Every value becomes a double; whole counts stay exact up to
    // 2^53.
    double (*value)(const StatusSnapshot&, const LiveCounters&);
};

// clang-format off
constexpr Single kSingles[] = {
    {"korvane_start_time_seconds", "Time the server started, in seconds since the epoch.", "gauge",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(s.startedAt); }},
    {"korvane_status_snapshot_timestamp_seconds",
     "Time the service thread last published its facts (users, commands, database).", "gauge",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(s.takenAt); }},
    {"korvane_requests_refused_total", "Requests for a command sent over a connection without a login.",
     "counter", [](const StatusSnapshot& s, const LiveCounters&) { return double(s.requestsRefused); }},
    {"korvane_requests_not_commands_total", "Requests whose command id is not a command.", "counter",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(s.requestsNotCommands); }},
    {"korvane_requests_dropped_total", "Requests dropped because the receive queue was full.", "counter",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.requestsDropped); }},
    {"korvane_replies_dropped_total", "Replies dropped because their connection had closed.", "counter",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.repliesDropped); }},
    {"korvane_receive_queue_depth", "Requests waiting for the service thread.", "gauge",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.receiveQueueDepth); }},
    {"korvane_receive_queue_bound", "Bound of the receive queue (Database/MaxOfRecvCmdQueue).", "gauge",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.receiveQueueBound); }},
    {"korvane_reply_queue_depth", "Replies waiting for the network thread.", "gauge",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.replyQueueDepth); }},
    {"korvane_connections_open", "Client connections open now.", "gauge",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.connectionsOpen); }},
    {"korvane_connections_accepted_total", "Client connections accepted since the start.", "counter",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.connectionsAccepted); }},
    {"korvane_connections_lost_total", "Client connections closed or lost since the start.", "counter",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.connectionsLost); }},
    {"korvane_logged_in_users", "Users logged in now.", "gauge",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(s.users.size()); }},
    {"korvane_print_locks", "Send numbers held for printing now.", "gauge",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(PrintLocksHeld(s)); }},
    {"korvane_database_up", "1 while the database connection is usable, 0 while it is down.", "gauge",
     [](const StatusSnapshot& s, const LiveCounters&) { return s.databaseUp ? 1.0 : 0.0; }},
    {"korvane_database_reconnects_total", "Connections to the database made again after the first.",
     "counter", [](const StatusSnapshot& s, const LiveCounters&) { return double(s.databaseReconnects); }},
    {"korvane_database_failed_opens_total", "Attempts to connect to the database that failed.", "counter",
     [](const StatusSnapshot& s, const LiveCounters&) { return double(s.databaseFailedOpens); }},
    {"korvane_texts_sent_total", "Shipment text messages the message service accepted.", "counter",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.textsSent); }},
    {"korvane_texts_failed_total", "Shipment text messages the message service refused or never answered.",
     "counter", [](const StatusSnapshot&, const LiveCounters& l) { return double(l.textsFailed); }},
    {"korvane_texts_dropped_total", "Shipment text messages dropped unsent (queue full or stopping).",
     "counter", [](const StatusSnapshot&, const LiveCounters& l) { return double(l.textsDropped); }},
    {"korvane_texts_queued", "Shipment text messages waiting to be sent.", "gauge",
     [](const StatusSnapshot&, const LiveCounters& l) { return double(l.textsQueued); }},
    {"korvane_stock_snapshot_last_timestamp_seconds",
     "Time the last daily stock snapshot of this process ran, in seconds since the epoch; 0 for none.",
     "gauge", [](const StatusSnapshot& s, const LiveCounters&) { return double(s.lastStockSnapshotAt); }},
    {"korvane_stock_snapshot_last_success", "1 when the last daily stock snapshot wrote all its rows.",
     "gauge", [](const StatusSnapshot& s, const LiveCounters&) { return s.lastStockSnapshotOk ? 1.0 : 0.0; }},
};
// clang-format on

}  // namespace

// Label values stand between double quotes, so a quote inside one must be escaped or it would end
// the value early: say "hi" becomes say \"hi\".
std::string EscapeLabelValue(std::string_view value) {
    return Escape(value, true);
}

// HELP text is not quoted and runs to the end of its line, so quotes in it stay as they are.
std::string EscapeHelp(std::string_view help) {
    return Escape(help, false);
}

std::string FormatSampleValue(double value) {
    // NaN and the infinities are handled first because to_chars would spell them "nan" and "inf",
    // not in the format's usual way.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // Whole numbers are written without a fraction or exponent: 3.0 gives "3". The limit keeps the
    // cast well inside long long, where an out-of-range value would be undefined. 1e15 itself
    // takes the path below and comes out as plain digits too.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    // Large enough for fixed notation of the largest double, which has 309 digits before the
    // point, plus a sign.
    char buffer[400];
    // Plain decimals where they stay short ("0.0001" rather than "1e-04").
    const auto format =
        std::fabs(value) >= 1e-6 ? std::chars_format::fixed : std::chars_format::general;
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.25 gives "0.25". Below 1e-6 the general form is used, so 0.0000005
    // gives "5e-07".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

// To be called once per metric name, before its samples. Name and type are written unescaped, so
// they must already be valid in the format.
void MetricsWriter::Family(std::string_view name, std::string_view help, std::string_view type) {
    out_.append("# HELP ").append(name).append(" ").append(EscapeHelp(help)).append("\n");
    out_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// Writes one line, e.g. korvane_lane_command{lane="1"} -1. Without labels the braces are left out.
// Label names are written as given; only their values are escaped.
void MetricsWriter::Sample(std::string_view name, const Labels& labels, double value) {
    out_.append(name);
    if (!labels.empty()) {
        out_ += '{';
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0)
                out_ += ',';
            out_.append(labels[i].first).append("=\"");
            out_.append(EscapeLabelValue(labels[i].second)).append("\"");
        }
        out_ += '}';
    }
    out_.append(" ").append(FormatSampleValue(value)).append("\n");
}

// Takes separate counts per bucket and turns them into the running totals the format asks for.
// counts needs one entry more than bounds, the last being for values above the highest bound. With
// bounds 0.1 and 1 and counts 2, 3, 1 the buckets read 2, 5 and 6, and the count is 6.
void MetricsWriter::Histogram(std::string_view name, const Labels& labels,
                              const std::vector<double>& bounds,
                              const std::vector<uint64_t>& counts, double sum) {
    const std::string base(name);
    uint64_t cumulative = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        cumulative += counts[i];
        // A fresh copy for each bucket; adding to one shared list would pile up le labels from the
        // earlier buckets.
        Labels withBound = labels;
        // The index that runs past bounds is the overflow bucket, labelled +Inf.
        withBound.emplace_back("le", i < bounds.size() ? FormatSampleValue(bounds[i]) : "+Inf");
        Sample(base + "_bucket", withBound, static_cast<double>(cumulative));
    }
    Sample(base + "_sum", labels, sum);
    // After the loop the running total covers all buckets, so the count equals the +Inf bucket, as
    // a histogram requires.
    Sample(base + "_count", labels, static_cast<double>(cumulative));
}

std::string FormatMetrics(const StatusSnapshot& s, const LiveCounters& live) {
    MetricsWriter out;
    out.Family("korvane_build_info", "The server's version; the value is always 1.", "gauge");
    // The information is in the label; the constant 1 only gives the sample a value.
    out.Sample("korvane_build_info", {{"version", s.version}}, 1);
    // A new metric without labels needs only a row in kSingles; the page follows the table's
    // order.
    for (const Single& single : kSingles) {
        out.Family(single.name, single.help, single.type);
        out.Sample(single.name, {}, single.value(s, live));
    }
    // Each service lane: the command it runs (-1 while idle) and for how long.
    out.Family("korvane_lane_command", "Command the service lane runs now; -1 while it is idle.",
               "gauge");
    // Lanes are labelled from 1, so index 0 appears as lane="1".
    for (std::size_t i = 0; i < live.lanes.size(); ++i)
        out.Sample("korvane_lane_command", {{"lane", std::to_string(i + 1)}},
                   double(live.lanes[i].command));
    out.Family("korvane_lane_running_milliseconds",
               "How long the service lane has been running its command; 0 while it is idle.",
               "gauge");
    // A second pass over the lanes, because samples of two families must not be mixed.
    for (std::size_t i = 0; i < live.lanes.size(); ++i)
        out.Sample("korvane_lane_running_milliseconds", {{"lane", std::to_string(i + 1)}},
                   double(live.lanes[i].runningMs));
    // Commands that never ran have no samples, so that a scrape stays short.
    const auto used = [&s](const auto& fn) {
        // The one filter serves all three command families, so they show the same set of ids. A
        // command with requests but no replies still gets a replies sample of 0.
        for (const CommandLatency& command : s.commands)
            if (command.requests > 0)
                fn(command, Labels{{"command", std::to_string(command.id)}});
    };
    // The header is written before the filter runs, so the family is announced even when no
    // command has run yet.
    out.Family("korvane_requests_total", "Requests run, by command id.", "counter");
    used([&](const CommandLatency& c, const Labels& l) {
        out.Sample("korvane_requests_total", l, double(c.requests));
    });
    out.Family("korvane_replies_total", "Replies queued for the client, by command id.", "counter");
    used([&](const CommandLatency& c, const Labels& l) {
        out.Sample("korvane_replies_total", l, double(c.replies));
    });
    out.Family("korvane_command_duration_seconds",
               "Time the service thread took to run a command and queue its reply, by command id.",
               "histogram");
    used([&](const CommandLatency& c, const Labels& l) {
        // The bounds belong to the snapshot and are shared by all commands, so each command's
        // buckets must be laid out to match them.
        out.Histogram("korvane_command_duration_seconds", l, s.bucketBounds, c.buckets,
                      c.secondsSum);
    });
    return out.take();
}

}  // namespace status
