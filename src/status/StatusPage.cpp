/*
 * Renders the status page as one HTML string, appended from top to bottom. RenderStatusPage reads
 * a snapshot and the live counters and changes neither; the section helpers append to the string
 * it passes them, the text helpers return a piece to insert. Row and Facts insert their cells as
 * finished markup, so text from data has to go through HtmlEscape before it reaches them. The
 * latency table and the charts both work from the same per-bucket counts and bounds, and both
 * leave out commands without requests.
 */
#include "status/StatusPage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "mox/Markup.h"

namespace status {

namespace {

// The class names up, down, row and charts are written out again in the markup below; renaming one
// here alone drops its styling without any error.
constexpr const char* kStyle =
    "body{font-family:'Noto Sans CJK SC','Noto Sans',sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin-top:1.4em}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .6em;text-align:left}"
    "th{background:#f0f0f0}.up{color:#176b2c}.down{color:#b00020}"
    ".row{display:flex;flex-wrap:wrap;gap:2em;align-items:flex-start}"
    ".charts{display:flex;flex-wrap:wrap;gap:1em}figure{margin:0}figcaption{font-size:.85em}";

std::string Number(uint64_t value) {
    return std::to_string(value);
}

// The bound of a bucket as a person reads it: 250µs, 1ms, 5s.
std::string BoundText(double seconds) {
    // Three significant digits, with the unit chosen by size: 0.00025 gives "250µs", 0.0025 gives
    // "2.5ms", 5 gives "5s".
    char buffer[32];
    if (seconds < 0.001)
        std::snprintf(buffer, sizeof buffer, "%.3gµs", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(buffer, sizeof buffer, "%.3gms", seconds * 1e3);
    else
        std::snprintf(buffer, sizeof buffer, "%.3gs", seconds);
    return buffer;
}

// The zero test comes before the division, as 0/0 would print as a NaN. Three requests that took
// 0.006 s together give "2ms".
std::string MeanText(const CommandLatency& command) {
    if (command.requests == 0)
        return "—";
    return BoundText(command.secondsSum / static_cast<double>(command.requests));
}

// The bound of the bucket in which the share of runs reaches share: the
// histogram tells no more than that.
std::string QuantileText(const CommandLatency& command, const std::vector<double>& bounds,
                         double share) {
    // The total is summed from the buckets and not taken from requests, so that the running sum
    // below is sure to reach it.
    uint64_t total = 0;
    for (uint64_t count : command.buckets) total += count;
    if (total == 0)
        return "—";
    // With buckets {6, 3, 1}, bounds {1ms, 5ms} and share 0.5, the target is 5 and the first
    // bucket's 6 reaches it: "≤ 1ms". With share 0.95 the target is 9.5; the sums 6 and 9 fall
    // short and 10 is reached in the last bucket. That one has no bound of its own, so the answer
    // is "> 5ms".
    uint64_t cumulative = 0;
    for (std::size_t i = 0; i < command.buckets.size(); ++i) {
        cumulative += command.buckets[i];
        if (static_cast<double>(cumulative) >= share * static_cast<double>(total))
            return i < bounds.size() ? "≤ " + BoundText(bounds[i])
                                     : "> " + BoundText(bounds.empty() ? 0 : bounds.back());
    }
    // For a share of at most 1 the loop has returned before this, since the last sum equals the
    // total.
    return "—";
}

// Cells go in unescaped because some of them, such as WarehouseText's span, are markup already.
void Row(std::string& out, std::initializer_list<std::string> cells) {
    out += "<tr>";
    for (const std::string& cell : cells) out.append("<td>").append(cell).append("</td>");
    out += "</tr>";
}

void Header(std::string& out, std::initializer_list<const char*> cells) {
    out += "<tr>";
    for (const char* cell : cells) out.append("<th>").append(cell).append("</th>");
    out += "</tr>";
}

// Values may hold markup, as the State entries do, so nothing is escaped here. Titles and names
// are literals.
void Facts(std::string& out, const char* title,
           std::initializer_list<std::pair<const char*, std::string>> facts) {
    out.append("<section><h2>").append(title).append("</h2><table>");
    for (const auto& [name, value] : facts)
        out.append("<tr><th>").append(name).append("</th><td>").append(value).append("</td></tr>");
    out += "</table></section>";
}

// By name; the id only when the warehouse table does not know it, which is
// worth a look (such a user's login names no warehouse).
std::string WarehouseText(const UserRow& user) {
    // The name is data and is escaped; the branch below inserts only a number and fixed text.
    if (!user.repertoryName.empty())
        return HtmlEscape(user.repertoryName);
    return "<span class=\"down\">id " + std::to_string(user.repertory) +
           ", not in the table</span>";
}

void UsersSection(std::string& out, const StatusSnapshot& s) {
    out += "<h2>Logged-in users (" + Number(s.users.size()) + ")</h2>";
    out += "<table id=\"users\">";
    Header(out, {"Account", "Uid", "Authority", "Warehouse", "Peer address", "Since"});
    // The heading counts all users while the rows stop at the cap: 620 users give 500 rows and
    // "and 120 more".
    const std::size_t shown = std::min(s.users.size(), kMaxUsersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const UserRow& u = s.users[i];
        Row(out, {HtmlEscape(u.account), std::to_string(u.uid), std::to_string(u.authority),
                  WarehouseText(u), HtmlEscape(u.peerAddress), LocalTimeText(u.loggedInAt)});
    }
    out += "</table>";
    if (shown < s.users.size())
        out += "<p>and " + Number(s.users.size() - shown) + " more</p>";
}

void PrintLocksSection(std::string& out, const StatusSnapshot& s) {
    // Counted over all users, so the heading stays right even when the rows below are cut off at
    // the cap.
    const std::size_t held = PrintLocksHeld(s);
    out += "<h2>Print locks (" + Number(held) + ")</h2>";
    out += "<table id=\"print-locks\">";
    Header(out, {"Send number", "Held by", "Uid"});
    std::size_t shown = 0;
    for (const UserRow& u : s.users) {
        // The order of the two tests matters: shown is incremented only for a user who holds a
        // lock, so users without one do not use up the cap.
        if (u.printLock.empty() || shown++ >= kMaxUsersShown)
            continue;
        Row(out, {HtmlEscape(u.printLock), HtmlEscape(u.account), std::to_string(u.uid)});
    }
    if (held == 0)
        out += "<tr><td colspan=\"3\">none</td></tr>";
    out += "</table>";
}

void LatencySection(std::string& out, const StatusSnapshot& s) {
    out += "<h2>Command latency</h2>";
    out += "<table id=\"commands\">";
    // The headings must stay in the order of the cells that Row gets below; nothing ties the two
    // lists together but their position.
    Header(out, {"Command", "Requests", "Replies", "Mean", "Median", "95 %"});
    for (const CommandLatency& c : s.commands)
        if (c.requests > 0)
            Row(out, {std::to_string(c.id) + " " + HtmlEscape(c.name), Number(c.requests),
                      Number(c.replies), MeanText(c), QuantileText(c, s.bucketBounds, 0.5),
                      QuantileText(c, s.bucketBounds, 0.95)});
    out += "</table><div class=\"charts\">";
    // A second pass over the commands, since the charts stand in their own block after the table
    // is closed. The test on requests repeats the table's, so both show the same commands.
    for (const CommandLatency& c : s.commands) {
        if (c.requests == 0)
            continue;
        out += "<figure>" + LatencyChartSvg(c, s.bucketBounds) + "<figcaption>" +
               std::to_string(c.id) + " " + HtmlEscape(c.name) + "</figcaption></figure>";
    }
    out += "</div>";
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    // Both kinds of quote are replaced, so the result fits an attribute whichever quote encloses
    // it.
    return mox::EscapeMarkup(text, mox::MarkupQuotes::DoubleAndSingle);
}

std::string LocalTimeText(int64_t seconds) {
    // 0 stands for "has not happened", as with lastStockSnapshotAt before the first run; without
    // this test it would show as a date around 1970.
    if (seconds == 0)
        return "—";
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r fills the caller's own struct; localtime would use a static one that other
    // threads could overwrite while the page is being made.
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string LatencyChartSvg(const CommandLatency& command, const std::vector<double>& bounds) {
    // Labels of 10 px and more, legible at a zoom of 1; the bucket labels
    // slant so that "≤250µs" fits under a bar.
    constexpr int kBarWidth = 22, kGap = 4, kPlotHeight = 60, kTop = 14, kLabelHeight = 48;
    const std::size_t bars = command.buckets.size();
    // Room on the right for the last slanted label.
    constexpr int kLabelOverhang = 34;
    // Three buckets give 3 * 26 + 4 + 34 = 116 pixels: each bar brings its gap, one more gap
    // stands at the left edge, and the overhang comes last.
    const int width = static_cast<int>(bars) * (kBarWidth + kGap) + kGap + kLabelOverhang;
    const int height = kTop + kPlotHeight + kLabelHeight;
    // Starts at 1, not 0, so that a command whose buckets are all empty gets flat bars and not a
    // division by zero.
    uint64_t highest = 1;
    for (uint64_t count : command.buckets) highest = std::max(highest, count);

    // The viewBox repeats width and height, so one unit of the drawing is one pixel and the
    // constants above can be read as pixels.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) +
                      "\" role=\"img\" font-size=\"10\" font-family=\"sans-serif\">";
    svg += "<title>" + HtmlEscape("command " + std::to_string(command.id) + " " + command.name) +
           ": runs per latency bucket</title>";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"#fafafa\" stroke=\"#ddd\"/>";
    for (std::size_t i = 0; i < bars; ++i) {
        const uint64_t count = command.buckets[i];
        // Heights are relative to this chart's fullest bucket, so bars of two charts cannot be
        // compared by eye. With a highest count of 200, a count of 50 gives 15 pixels; a count of
        // 1 gives 0.3, which is cut to 0.
        const int barHeight = static_cast<int>(static_cast<double>(count) /
                                               static_cast<double>(highest) * kPlotHeight);
        const int x = kGap + static_cast<int>(i) * (kBarWidth + kGap);
        // SVG's y grows downwards, so a bar hangs from its top edge to the base line at 74. The
        // tallest bar starts at 14, which leaves kTop for the number above it.
        const int y = kTop + kPlotHeight - barHeight;
        // The last bucket has no bound and is named by the one before it, the same rule as in
        // QuantileText.
        const std::string label = i < bounds.size()
                                      ? "≤" + BoundText(bounds[i])
                                      : ">" + BoundText(bounds.empty() ? 0 : bounds.back());
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(kBarWidth) + "\" height=\"" + std::to_string(barHeight) +
               "\" fill=\"#3b6fb6\"><title>" + HtmlEscape(label) + ": " + Number(count) +
               "</title></rect>";
        // The test is on the count and not on the height, so a bar cut to 0 pixels still shows its
        // number.
        if (count > 0)
            svg += "<text x=\"" + std::to_string(x + kBarWidth / 2) + "\" y=\"" +
                   std::to_string(y - 2) + "\" text-anchor=\"middle\">" + Number(count) + "</text>";
        // The translation has to come before the rotation: the label then turns about its own
        // start below the bar. A positive angle turns clockwise, so the text runs down to the
        // right, which is what kLabelOverhang makes room for.
        svg += "<text transform=\"translate(" + std::to_string(x + kBarWidth / 2) + "," +
               std::to_string(kTop + kPlotHeight + 8) + ") rotate(45)\">" + HtmlEscape(label) +
               "</text>";
    }
    svg += "</svg>";
    return svg;
}

std::string RenderStatusPage(const StatusSnapshot& s, const LiveCounters& live) {
    std::string out;
    out.reserve(16 * 1024);
    // The browser loads the page anew every 10 seconds; the page has no script.
    out +=
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"refresh\" content=\"10\">"
        "<title>Korvane Server status</title><style>";
    out += kStyle;
    out += "</style></head><body>";
    out += "<h1>Korvane Server " + HtmlEscape(s.version) + "</h1>";
    // The second time tells how old the snapshot's figures are; those taken from live are newer.
    out += "<p>Started " + LocalTimeText(s.startedAt) + "; facts of the service thread as of " +
           LocalTimeText(s.takenAt) + ".</p>";

    out += "<div class=\"row\">";
    Facts(out, "Database",
          {{"State",
            s.databaseUp ? "<span class=\"up\">up</span>" : "<span class=\"down\">down</span>"},
           {"Provider", HtmlEscape(s.databaseProvider)},
           {"SQL dialect", HtmlEscape(s.databaseDialect)},
           {"Reconnects", Number(s.databaseReconnects)},
           {"Failed connection attempts", Number(s.databaseFailedOpens)}});
    // The time is tested before the flag: lastStockSnapshotOk starts out false, and alone it would
    // report a failure when no run has taken place.
    Facts(out, "Stock snapshot",
          {{"Last run", LocalTimeText(s.lastStockSnapshotAt)},
           {"Outcome", s.lastStockSnapshotAt == 0 ? "none since the start"
                       : s.lastStockSnapshotOk    ? "written"
                                                  : "failed (see the log)"}});
    Facts(out, "Text messages",
          {{"State", live.textsConfigured
                         ? std::string("<span class=\"up\">sending</span>")
                         : std::string("<span class=\"down\">not configured</span> ([Sms] "
                                       "incomplete; no shipment text is sent)")},
           {"Sent", Number(live.textsSent)},
           {"Failed", Number(live.textsFailed)},
           {"Dropped", Number(live.textsDropped)},
           {"Queued", Number(live.textsQueued)}});
    out += "</div><div class=\"row\">";
    out += "<section>";
    UsersSection(out, s);
    out += "</section><section>";
    PrintLocksSection(out, s);
    out += "</section>";
    // Two sources meet in this table: the last two rows come from the snapshot, the others from
    // the live counters, so they need not agree to the moment.
    Facts(out, "Network",
          {{"Connections open", Number(live.connectionsOpen)},
           {"Connections accepted / lost",
            Number(live.connectionsAccepted) + " / " + Number(live.connectionsLost)},
           {"Receive queue",
            Number(live.receiveQueueDepth) + " of " + std::to_string(live.receiveQueueBound)},
           {"Reply queue", Number(live.replyQueueDepth)},
           {"Requests dropped (queue full)", Number(live.requestsDropped)},
           {"Replies dropped (connection closed)", Number(live.repliesDropped)},
           {"Requests refused before a login", Number(s.requestsRefused)},
           {"Requests that are not commands", Number(s.requestsNotCommands)}});
    out += "</div>";

    // Each service lane as of this page: idle, or the command it runs.
    out += "<section><h2>Service lanes</h2><table>";
    // Lanes are numbered from 1 on the page, by their position in the vector.
    for (std::size_t i = 0; i < live.lanes.size(); ++i) {
        const LaneRow& lane = live.lanes[i];
        out += "<tr><th>Lane " + std::to_string(i + 1) + "</th><td>";
        out += lane.command < 0 ? std::string("idle")
                                : "running command " + std::to_string(lane.command) + " for " +
                                      Number(static_cast<uint64_t>(lane.runningMs)) + " ms";
        out += "</td></tr>";
    }
    out += "</table></section>";

    LatencySection(out, s);
    out += "</body></html>";
    return out;
}

}  // namespace status
