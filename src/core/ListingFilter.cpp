#include "core/ListingFilter.h"

#include "mox/Time.h"

namespace core {

namespace {

// The bound of a client's date text; false (errorText set) when it is none.
bool Bound(const std::optional<mox::String_T>& bound, const mox::String_T& text, std::string& value,
           mox::String_T& errorText) {
    if (!bound) {
        errorText = mox::String_T::printf("日期格式错误[%s]", text.c_str());
        return false;
    }
    value = *bound;
    return true;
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
    std::string from, to;
    if (!Bound(mox::canonicalDateTime(start), start, from, errorText) ||
        !Bound(mox::rangeEndAfterDay(end), end, to, errorText))
        return false;
    const std::string c(column);
    add(c + " >= ? AND " + c + " < ?", {from, to});
    return true;
}

std::string ListingFilter::where() const {
    return conditions_;
}

}  // namespace core
