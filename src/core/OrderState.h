#pragma once
// The state codes of an order row (backend_Fennick_Logistics.State): the
// order handlers move rows between them, the reissues store new rows in one
// and the stock figures count the rows of some.

namespace core {

enum State : int {
    kWaitingOther = 0,  // written by other writers of the table only
    kWaiting = 1,
    kShipped = 2,
    kThirdParty = 30,
    kDropped = 40,
};

}  // namespace core
