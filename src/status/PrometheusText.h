#pragma once
// The Prometheus text exposition format, version 0.0.4: "# HELP" and
// "# TYPE" lines, then one line per sample, label values and help texts
// escaped as the format says.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/StatusSnapshot.h"

namespace status {

// The content type of a scrape's answer.
inline constexpr const char* kPrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";

// A label value: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);
// A help text: backslash and line feed escaped.
std::string EscapeHelp(std::string_view help);
// A sample value: whole numbers without exponent or point, others in the
// shortest form that reads back the same; "+Inf", "-Inf", "NaN".
std::string FormatSampleValue(double value);

using Labels = std::vector<std::pair<std::string_view, std::string>>;

class MetricsWriter {
public:
    // type: "counter", "gauge" or "histogram". Samples of the family follow.
    void Family(std::string_view name, std::string_view help, std::string_view type);
    void Sample(std::string_view name, const Labels& labels, double value);
    // A histogram's buckets (cumulative, "le" last), _sum and _count for one
    // set of labels; counts are per bucket, one more than bounds.
    void Histogram(std::string_view name, const Labels& labels, const std::vector<double>& bounds,
                   const std::vector<uint64_t>& counts, double sum);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Every metric of the server, names prefixed "korvane_".
std::string FormatMetrics(const StatusSnapshot& snapshot, const LiveCounters& live);

}  // namespace status
