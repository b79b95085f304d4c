/*
 * Counts the rows of one table at a time and draws them as a bar on a terminal. start resets the
 * counts, advance adds to them and redraws at most every 100 ms, and finish replaces the bar with
 * a closing line.
 */
#include "Progress.h"

#include <algorithm>

namespace dbtool {
namespace {

constexpr int kBarWidth = 30;
// Often enough to look alive, rarely enough to cost nothing.
constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

void Progress::start(const std::string& table, long long total) {
    table_ = table;
    total_ = total;
    done_ = 0;
    lastDrawn_ = {};
    if (terminal_)
        draw();
}

void Progress::advance(long long rows) {
    done_ += rows;
    if (terminal_ && std::chrono::steady_clock::now() - lastDrawn_ >= kRedraw)
        draw();
}

void Progress::draw() {
    // Capped, so more rows than announced cannot overfill the bar. 250 of 1000 rows give 250 * 30
    // / 1000 = 7 marks; an empty table shows a full bar.
    const long long shown = std::min(done_, total_);
    const int filled = total_ > 0 ? static_cast<int>(shown * kBarWidth / total_) : kBarWidth;
    out_ << "\r" << table_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), '-') << "] " << shown << "/"
         << total_ << "\x1b[K" << std::flush;
    lastDrawn_ = std::chrono::steady_clock::now();
}

void Progress::finish(const std::string& line) {
    if (terminal_)
        out_ << "\r\x1b[K";
    out_ << line << "\n" << std::flush;
}

}  // namespace dbtool
