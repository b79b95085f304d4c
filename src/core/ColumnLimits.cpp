/*
 * Answers how many characters a column may hold by scanning a small constant table entry by entry,
 * and also hands out the whole table as a view.
 */
#include "core/ColumnLimits.h"

#include <algorithm>
#include <cctype>

namespace core {
namespace {

constexpr std::string_view kOrders = "backend_Fennick_Logistics";

constexpr ColumnLimit kLimits[] = {
    {kOrders, "SendNumber", 32},      {kOrders, "OrderId", 64},     {kOrders, "Type", 64},
    {kOrders, "shipper", 64},         {kOrders, "RealName", 100},   {kOrders, "Phone", 64},
    {kOrders, "Address", 400},        {kOrders, "province", 64},    {kOrders, "city", 64},
    {kOrders, "county", 64},          {kOrders, "item_name_1", 64}, {kOrders, "item_name_2", 64},
    {kOrders, "item_name_3", 64},     {kOrders, "price", 32},       {kOrders, "Num", 32},
    {kOrders, "ExpressCompany", 100}, {kOrders, "ExpressNum", 100}, {kOrders, "UserAccount", 100},
};

// The four-iterator std::equal makes names of different length unequal, so a mere prefix never
// matches.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold, hence the cast.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const ColumnLimit> ColumnLimits() {
    return kLimits;
}

std::size_t MaxChars(std::string_view table, std::string_view column) {
    for (const ColumnLimit& limit : kLimits)
        if (SameName(limit.table, table) && SameName(limit.column, column))
            return limit.maxChars;
    // Means that no limit is listed, not that nothing fits: test for 0 before comparing a length.
    return 0;
}

}  // namespace core
