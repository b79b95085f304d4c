#include "core/ListingFilter.h"

#include "core/DateRange.h"

namespace core {

void ListingFilter::add(std::string condition, db::DbParams values) {
    conditions_ += conditions_.empty() ? " WHERE " : " AND ";
    conditions_ += condition;
    for (auto& value : values) params_.push_back(std::move(value));
}

bool ListingFilter::addDayRange(const char* column, const mox::String_T& start,
                                const mox::String_T& end, mox::String_T& errorText) {
    static constexpr std::string_view kAnd = " AND ";
    std::string range;
    db::DbParams values;
    if (!AppendDateRange(range, values, column, start, end, errorText))
        return false;
    if (!range.empty())
        add(range.substr(kAnd.size()), std::move(values));
    return true;
}

std::string ListingFilter::where() const {
    return conditions_;
}

}  // namespace core
