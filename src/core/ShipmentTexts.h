#pragma once
// The text message that tells a consignee that a parcel is on its way. The
// order handlers decide what it says (and hand it to their
// orders::ShipmentTextSender); the notification subsystem sends it. Both
// read this one shape, so it lies below them.

#include "mox/String.h"

namespace core {

// One message. multiParcel selects the template with the part text and no
// separate receiver field.
struct ShipmentText {
    bool multiParcel = false;
    mox::String_T sendNumber;  // for the log only
    mox::String_T signName;
    mox::String_T templateCode;
    mox::String_T item;
    mox::String_T itemPart;  // multiParcel only
    mox::String_T itemDetail;
    mox::String_T expressCompany;
    mox::String_T expressNumber;
    mox::String_T receiver;
};

}  // namespace core
