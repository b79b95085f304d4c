#include "core/ListingFilter.h"

#include "mox/Time.h"

namespace core {

namespace {

constexpr int kDaySeconds = 86400;

// The canonical date-time of a client's date text; false when it is none.
bool ReadDate(const mox::String_T& text, mox::Time& time, mox::String_T& errorText) {
    if (time.convertFromString(text))
        return true;
    errorText = mox::String_T::printf("日期格式错误[%s]", text.c_str());
    return false;
}

}  // namespace

void ListingFilter::add(std::string condition, mox::DbParams values) {
    conditions_ += conditions_.empty() ? " WHERE " : " AND ";
    conditions_ += condition;
    for (auto& value : values) params_.push_back(std::move(value));
}

bool ListingFilter::addDayRange(std::string_view column, const mox::String_T& start,
                                const mox::String_T& end, mox::String_T& errorText) {
    if (start.empty() || end.empty())
        return true;
    mox::Time from, to;
    if (!ReadDate(start, from, errorText) || !ReadDate(end, to, errorText))
        return false;
    const std::string c(column);
    add(c + " >= ? AND " + c + " < ?",
        {std::string(from.convertToString()), std::string((to + kDaySeconds).convertToString())});
    return true;
}

std::string ListingFilter::where() const {
    return conditions_;
}

}  // namespace core
