#pragma once
// The stock tests' database: the reference-data test database with one small
// history that exercises every term of the stock figures (a snapshot,
// additions before and after it, consumption and a repair, orders shipped
// through jiajia, haixin and another shipper, returns naming an item twice,
// marketplace orders and returns, reissues), and the figures worked out by
// hand from it.
//
// One object per test, on the test's thread.

#include <cstdint>
#include <string>

#include "RefTestDb.h"

namespace stocktest {

using reftest::RefTestDb;

// Send numbers of the history's orders.
inline constexpr const char* kInStock = "2021-03-11-001";  // I-CUP + I-LID, waiting
inline constexpr const char* kBagOnly = "2021-03-11-002";  // I-BAG, waiting
inline constexpr const char* kVirtual = "2021-03-11-003";  // a virtual item
inline constexpr const char* kReissue = "2021-03-11-004";  // reissue of I-BAG, waiting
inline constexpr const char* kNoSuchOrder = "2021-03-11-999";

// Day start of the history's snapshot.
inline constexpr const char* kCutOff = "2021-03-10 00:00:00";

class StockTestDb : public RefTestDb {
public:
    // Reference data and the history.
    void LoadHistory();
    // The last week's window of the database clock, as the database renders
    // its start (a CreateDate inside the window) and its end (just outside).
    std::string LastWeekStart();
    std::string LastWeekEnd();
};

}  // namespace stocktest
