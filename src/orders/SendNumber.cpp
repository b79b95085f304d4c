/*
 * Formats the two varying parts of a send number, the date and the padded sequence.
 */
#include "orders/SendNumber.h"

#include <cstdio>

namespace orders {

std::string SendNumberPrefix(const mox::LocalTime& day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d", day.year, day.month, day.day);
    return buffer;
}

std::string SequenceText(long long n) {
    if (n >= 0 && n < 10)
        return "00" + std::to_string(n);
    if (n >= 0 && n < 100)
        return "0" + std::to_string(n);
    // Negative numbers land here as well: -5 stays -5.
    return std::to_string(n);
}

}  // namespace orders
