#pragma once
// The status page for a person: one HTML document, UTF-8, with its style
// and its charts inside (inline SVG drawn here); it loads nothing else.
// Every text that comes from data is escaped.

#include <cstddef>
#include <string>
#include <string_view>

#include "status/StatusSnapshot.h"

namespace status {

// Logged-in users listed at most; the page says how many more there are.
inline constexpr std::size_t kMaxUsersShown = 500;

// &, <, >, " and ' as character references; for text and attribute values.
std::string HtmlEscape(std::string_view text);

// A bar chart of one command's runs per latency bucket.
std::string LatencyChartSvg(const CommandLatency& command, const std::vector<double>& bounds);

// Seconds since the epoch as local "YYYY-MM-DD HH:MM:SS"; "—" for 0.
std::string LocalTimeText(int64_t seconds);

std::string RenderStatusPage(const StatusSnapshot& snapshot, const LiveCounters& live);

}  // namespace status
