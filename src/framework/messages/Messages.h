#pragma once
// Every message of the protocol.

#include "messages/LoginMessages.h"
#include "messages/NotifyMessages.h"
#include "messages/OrderMessages.h"
#include "messages/PeerMessages.h"
#include "messages/Records.h"
#include "messages/RefDataMessages.h"
#include "messages/StockMessages.h"
