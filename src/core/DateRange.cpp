#include "core/DateRange.h"

#include "mox/Time.h"

namespace core {

mox::String_T BadDateText(const mox::String_T& text) {
    return mox::String_T::printf("日期格式错误[%s]", text.c_str());
}

bool CanonicalDate(const mox::String_T& text, mox::String_T& canonical, mox::String_T& errorText) {
    auto value = mox::canonicalDateTime(text);
    if (!value) {
        errorText = BadDateText(text);
        return false;
    }
    canonical = std::move(*value);
    return true;
}

bool AppendDateRange(std::string& sql, db::DbParams& params, const char* column,
                     const mox::String_T& start, const mox::String_T& end, mox::String_T& errorText,
                     const char* lowerOperator) {
    if (start.empty() || end.empty())
        return true;
    mox::String_T from;
    if (!CanonicalDate(start, from, errorText))
        return false;
    auto before = mox::rangeEndAfterDay(end);
    if (!before) {
        errorText = BadDateText(end);
        return false;
    }
    sql += std::string(" AND ") + column + " " + lowerOperator + " ? AND " + column + " < ?";
    params.push_back(std::string(from));
    params.push_back(std::string(*before));
    return true;
}

bool DatesReadable(std::initializer_list<const mox::String_T*> texts, mox::String_T& errorText) {
    for (const mox::String_T* text : texts) {
        if (!text->empty() && !mox::canonicalDateTime(*text)) {
            errorText = BadDateText(*text);
            return false;
        }
    }
    return true;
}

}  // namespace core
