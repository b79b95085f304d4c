#pragma once
// The WHERE clause of a listing command, built from the filters its request
// switches on. Every value from the request is bound, never spliced in.

#include <string>
#include <string_view>

#include "db/Ado.h"
#include "mox/String.h"

namespace core {

class ListingFilter {
public:
    // One condition with its "?" placeholders and their values, in order.
    void add(std::string condition, db::DbParams values = {});

    // The date range of the listings (AppendDateRange): only when both texts
    // are non-empty; the whole end day and nothing of the day after. False,
    // with errorText "日期格式错误[<text>]", when a text is not a date; the
    // filter is then unchanged.
    bool addDayRange(const char* column, const mox::String_T& start, const mox::String_T& end,
                     mox::String_T& errorText);

    // "" or " WHERE a AND b ...".
    std::string where() const;
    const db::DbParams& params() const { return params_; }

private:
    std::string conditions_;
    db::DbParams params_;
};

}  // namespace core
