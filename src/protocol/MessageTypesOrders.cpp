// Descriptors of the messages of OrderMessages.h.

#include "protocol/MessageTypeImpl.h"

namespace protocol {

namespace wire {

// Only the type is named here; its fields and their order come from KORVANE_FIELDS in
// OrderMessages.h, so a field added there needs no edit here.
template const MessageType* MessageTypeOf<KV_GoodsTable_Request>();
// Commands 16, 17, 18 and 49 share this reply, so a change to its layout alters the answers of all
// four.
template const MessageType* MessageTypeOf<KV_GoodsTable_Reply>();
template const MessageType* MessageTypeOf<KV_HandleState_Request>();
template const MessageType* MessageTypeOf<KV_HandleState_Reply>();
template const MessageType* MessageTypeOf<KV_HandleStateOther_Request>();
template const MessageType* MessageTypeOf<KV_HandleStateOther_Reply>();
template const MessageType* MessageTypeOf<KV_SetStateThirdSent_Request>();
template const MessageType* MessageTypeOf<KV_SetStateThirdSent_Reply>();
template const MessageType* MessageTypeOf<KV_ReadDropGoods_Request>();
template const MessageType* MessageTypeOf<KV_ReadDropGoods_Reply>();
template const MessageType* MessageTypeOf<KV_HandSentExpressNumber_Request>();
template const MessageType* MessageTypeOf<KV_HandSentExpressNumber_Reply>();
template const MessageType* MessageTypeOf<KV_CheckSentOrder_Request>();
template const MessageType* MessageTypeOf<KV_CheckSentOrder_Reply>();
template const MessageType* MessageTypeOf<KV_ImportOrder_Request>();
template const MessageType* MessageTypeOf<KV_ImportOrder_Reply>();
// No reply line follows because command 49 is answered with KV_GoodsTable_Reply, instantiated
// above.
template const MessageType* MessageTypeOf<KV_GoodsTable_UpdateWaitforSendOrder_Request>();
template const MessageType* MessageTypeOf<KV_ImportErpSend_Request>();
template const MessageType* MessageTypeOf<KV_ImportErpSend_Reply>();

}  // namespace wire

}  // namespace protocol
