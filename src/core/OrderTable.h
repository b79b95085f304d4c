#pragma once
// What the subsystems share of the order table (backend_Fennick_Logistics):
// the state codes of its rows, which the order handlers move rows between,
// the reissues store new rows in and the stock figures count, and the count
// that gives the next send number of a day to an imported order and to a
// reissue order alike.

namespace core {

enum State : int {
    kWaitingOther = 0,  // written by other writers of the table only
    kWaiting = 1,
    kShipped = 2,
    kThirdParty = 30,
    kDropped = 40,
};

// The number of send numbers that sort after a day's prefix (bound), column
// "count": the sequence of the day's next send number.
inline constexpr const char* kSendNumbersAfterText =
    "SELECT COUNT(*) AS count FROM backend_Fennick_Logistics WHERE SendNumber > ?";

}  // namespace core
