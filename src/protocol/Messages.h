#pragma once
// Every message of the protocol.

#include "protocol/LoginMessages.h"
#include "protocol/NotifyMessages.h"
#include "protocol/OrderMessages.h"
#include "protocol/PeerMessages.h"
#include "protocol/Records.h"
#include "protocol/RefDataMessages.h"
#include "protocol/StockMessages.h"
