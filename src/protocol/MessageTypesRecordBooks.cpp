// Descriptors of the messages of the stock record books (StockMessages.h):
// movements (9-12, 43, 44), returns (24, 26, 31), reissues (25, 27, 29, 32)
// and reprints (46, 47).

#include "protocol/MessageTypeImpl.h"

namespace protocol {

namespace wire {

// Each type argument gets its own function-local static descriptor. It is built on the first call,
// once even when threads race for it, and later calls return the same address, so callers may keep
// the pointer but must not delete it.
template const MessageType* MessageTypeOf<KV_ReadStockAdd_Request>();
template const MessageType* MessageTypeOf<KV_ReadStockAdd_Reply>();
template const MessageType* MessageTypeOf<KV_HandleStock_Request>();
template const MessageType* MessageTypeOf<KV_HandleStock_Reply>();
template const MessageType* MessageTypeOf<KV_StockExpend_Request>();
template const MessageType* MessageTypeOf<KV_StockExpend_Reply>();
template const MessageType* MessageTypeOf<KV_HandleStockExpend_Request>();
template const MessageType* MessageTypeOf<KV_HandleStockExpend_Reply>();
template const MessageType* MessageTypeOf<KV_SendRepair_Request>();
template const MessageType* MessageTypeOf<KV_SendRepair_Reply>();
template const MessageType* MessageTypeOf<KV_HandleSendRepair_Request>();
template const MessageType* MessageTypeOf<KV_HandleSendRepair_Reply>();
// From JSON to bytes, the descriptor default-constructs a message, lets FromJson fill it and
// returns its encoding.
template const MessageType* MessageTypeOf<KV_ReadReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_ReadReturnGoods_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_HandleReturnGoods_Reply>();
template const MessageType* MessageTypeOf<KV_CheckReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_CheckReturnGoods_Reply>();
// From bytes to JSON, it decodes into a fresh message and hands that to ToJson, so nothing carries
// over from one conversion to the next.
template const MessageType* MessageTypeOf<KV_ReadReissue_Request>();
template const MessageType* MessageTypeOf<KV_ReadReissue_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReissue_Request>();
template const MessageType* MessageTypeOf<KV_HandleReissue_Reply>();
template const MessageType* MessageTypeOf<KV_CheckReissue_Request>();
template const MessageType* MessageTypeOf<KV_CheckReissue_Reply>();
template const MessageType* MessageTypeOf<KV_ReadReissueData_Request>();
template const MessageType* MessageTypeOf<KV_ReadReissueData_Reply>();
// To the template a request and its reply are unrelated types, so a new command that has both
// needs two lines.
template const MessageType* MessageTypeOf<KV_ReprintOrder_Request>();
template const MessageType* MessageTypeOf<KV_ReprintOrder_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReprintOrder_Request>();
template const MessageType* MessageTypeOf<KV_HandleReprintOrder_Reply>();

}  // namespace wire

}  // namespace protocol
