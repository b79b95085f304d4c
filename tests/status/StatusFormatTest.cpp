// The formats of the status page: Prometheus text (escaping, values,
// cumulative buckets) and the HTML escaping of every text from data.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "status/PrometheusText.h"
#include "status/StatusPage.h"

namespace status {
namespace {

// Each input goes through both escapers, because their rules differ in one place: a label value
// stands between double quotes, so a quote inside it needs a backslash, while a help text runs to
// the end of its line and keeps its quotes. Backslash and newline are escaped in both, since a raw
// newline would end the line early.
TEST(StatusFormatTest, EscapesLabelValuesAndHelpTexts) {
    struct Case {
        std::string in;
        std::string label;
        std::string help;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a\"b", "a\\\"b", "a\"b"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines", "two\\nlines"},
        {"苏州仓", "苏州仓", "苏州仓"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeLabelValue(c.in), c.label) << c.in;
        EXPECT_EQ(EscapeHelp(c.in), c.help) << c.in;
    }
}

TEST(StatusFormatTest, FormatsSampleValues) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers are expected in full digits, so 1e12 must not turn into exponent form. The
    // infinities and NaN have the fixed spellings of the Prometheus text format.
    const Case cases[] = {
        {0, "0"},
        {42, "42"},
        {1e12, "1000000000000"},
        {0.25, "0.25"},
        {0.0001, "0.0001"},
        {-3, "-3"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSampleValue(c.value), c.text) << c.value;
}

TEST(StatusFormatTest, WritesFamiliesSamplesAndCumulativeBuckets) {
    MetricsWriter out;
    out.Family("korvane_x_total", "Counts \\ things\nhere.", "counter");
    out.Sample("korvane_x_total", {{"command", "3"}, {"name", "o\"neil"}}, 5);
    out.Family("korvane_d_seconds", "Durations.", "histogram");
    // The counts are per bucket, one more than the bounds, the last being for values above every
    // bound. The writer adds them up: 2, 0, 3 come out as 2, 2+0=2 and 2+0+3=5, and _count repeats
    // the 5. The sum is passed in, not derived.
    out.Histogram("korvane_d_seconds", {{"command", "3"}}, {0.001, 0.01}, {2, 0, 3}, 0.5);
    // Comparing the whole text also pins the order: HELP, TYPE, then samples, with le after the
    // caller's labels.
    EXPECT_EQ(out.text(),
              "# HELP korvane_x_total Counts \\\\ things\\nhere.\n"
              "# TYPE korvane_x_total counter\n"
              "korvane_x_total{command=\"3\",name=\"o\\\"neil\"} 5\n"
              "# HELP korvane_d_seconds Durations.\n"
              "# TYPE korvane_d_seconds histogram\n"
              "korvane_d_seconds_bucket{command=\"3\",le=\"0.001\"} 2\n"
              "korvane_d_seconds_bucket{command=\"3\",le=\"0.01\"} 2\n"
              "korvane_d_seconds_bucket{command=\"3\",le=\"+Inf\"} 5\n"
              "korvane_d_seconds_sum{command=\"3\"} 0.5\n"
              "korvane_d_seconds_count{command=\"3\"} 5\n");
}

TEST(StatusFormatTest, MetricsListOnlyCommandsThatRan) {
    StatusSnapshot s;
    s.bucketBounds = {0.001};
    // With one bound there are two buckets, so 3 and 1 give the +Inf value 4 expected below. The
    // second command has only zeros.
    s.commands = {{3, "开始查询：校对版本号!!", 4, 4, {3, 1}, 0.004},
                  {5, "请求or操作物料表", 0, 0, {0, 0}, 0}};
    s.users = {{"admin", 7, 3, 1, "127.0.0.1:5000", 1, "2026-12-18-001", "苏州仓"},
               {"clerk", 8, 1, 0, "127.0.0.1:5001", 2, "", "无仓库类型"}};
    LiveCounters live;
    live.requestsDropped = 9;
    const std::string text = FormatMetrics(s, live);
    EXPECT_NE(text.find("korvane_requests_total{command=\"3\"} 4\n"), std::string::npos);
    // Searched without a family name, so a sample of the idle command in any family fails the
    // test.
    EXPECT_EQ(text.find("command=\"5\""), std::string::npos);
    EXPECT_NE(text.find("korvane_command_duration_seconds_bucket{command=\"3\",le=\"+Inf\"} 4\n"),
              std::string::npos);
    EXPECT_NE(text.find("korvane_logged_in_users 2\n"), std::string::npos);
    EXPECT_NE(text.find("korvane_print_locks 1\n"), std::string::npos);
    EXPECT_NE(text.find("korvane_requests_dropped_total 9\n"), std::string::npos);
    // Every family has its HELP and TYPE line once.
    for (const char* family : {"korvane_requests_total", "korvane_logged_in_users"}) {
        // The trailing space keeps a longer family name with the same beginning from matching.
        const std::string type = std::string("# TYPE ") + family + " ";
        // First and last match at the same position means that the line is not repeated.
        EXPECT_EQ(text.find(type), text.rfind(type)) << family;
    }
}

TEST(StatusFormatTest, EscapesHtml) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"admin", "admin"},
        {"o'neil", "o&#39;neil"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a&b", "a&amp;b"},
        {"\"quoted\"", "&quot;quoted&quot;"},
        {"张三", "张三"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.in), c.out) << c.in;
}

TEST(StatusFormatTest, PageEscapesEveryTextFromData) {
    StatusSnapshot s;
    s.version = "1.0.0-<b>";
    s.bucketBounds = {0.001};
    s.commands = {{3, "<i>name</i>", 1, 1, {1, 0}, 0.0005}};
    // The texts carry different tags, so a failed search below tells which one reached the page
    // raw. The page's own markup must therefore do without these tags too.
    s.users = {{"<img src=x>", 7, 3, 1, "127.0.0.1:5000", 1, "<lock>", "<b>仓"}};
    const std::string page = RenderStatusPage(s, {});
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<lock>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x&gt;"), std::string::npos);
    EXPECT_NE(page.find("<svg"), std::string::npos);
    // Nothing is loaded from elsewhere.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    // The first address in the page has to be the SVG namespace, which is an identifier that
    // browsers do not fetch.
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));
}

TEST(StatusFormatTest, PageNamesWarehousesTheDriverAndTextsThatAreOff) {
    StatusSnapshot s;
    s.users = {{"admin", 7, 3, 1, "127.0.0.1:5000", 1, "", "苏州<仓>"},
               {"lost", 8, 1, 9, "127.0.0.1:5001", 1, "", ""}};
    s.databaseProvider = "ODBC: PostgreSQL Unicode";
    s.databaseDialect = "PostgreSQL";
    std::string page = RenderStatusPage(s, {});
    EXPECT_NE(page.find("<td>苏州&lt;仓&gt;</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("id 9, not in the table"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>ODBC: PostgreSQL Unicode</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>PostgreSQL</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("not configured</span> ([Sms] incomplete"), std::string::npos);
    LiveCounters live;
    // The snapshot stays the same; only the live counters change the second rendering.
    live.textsConfigured = true;
    page = RenderStatusPage(s, live);
    EXPECT_EQ(page.find("not configured"), std::string::npos);
    EXPECT_NE(page.find(">sending<"), std::string::npos);
}

// Every text of a latency chart is at least 10 px high: legible at a zoom of 1.
TEST(StatusFormatTest, ChartTextsAreAtLeastTenPixels) {
    // Four counts for the three bounds below, the last for slower commands.
    CommandLatency command{4, "获取基本信息", 3, 3, {1, 2, 0, 0}, 0.002};
    const std::string svg = LatencyChartSvg(command, {0.0001, 0.00025, 0.001});
    const std::string mark = "font-size=\"";
    int sizes = 0;
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        ++sizes;
        // stod stops at the closing quote, so the rest of the SVG does not matter.
        EXPECT_GE(std::stod(svg.substr(at + mark.size())), 10.0) << svg;
    }
    EXPECT_EQ(sizes, 1) << "one size, on the chart: " << svg;
    // The bound 0.00025 is in seconds and is labelled in microseconds.
    EXPECT_NE(svg.find("≤250µs"), std::string::npos);
}

TEST(StatusFormatTest, PageListsABoundedNumberOfUsers) {
    StatusSnapshot s;
    // Names count from u0, so the last one listed is kMaxUsersShown - 1 and three are left over.
    for (int i = 0; i < static_cast<int>(kMaxUsersShown) + 3; ++i)
        s.users.push_back({"u" + std::to_string(i), i, 1, 0, "", 0, "", ""});
    const std::string page = RenderStatusPage(s, {});
    // The angle brackets delimit the name; without them u1 would also be found in u10.
    EXPECT_NE(page.find(">u" + std::to_string(kMaxUsersShown - 1) + "<"), std::string::npos);
    EXPECT_EQ(page.find(">u" + std::to_string(kMaxUsersShown) + "<"), std::string::npos);
    EXPECT_NE(page.find("and 3 more"), std::string::npos);
}

}  // namespace
}  // namespace status
