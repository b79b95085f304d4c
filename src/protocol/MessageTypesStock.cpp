// Descriptors of the messages of StockMessages.h (one half).

#include "protocol/MessageTypeImpl.h"

namespace wire {

template const MessageType* MessageTypeOf<KV_ReadStockAdd_Request>();
template const MessageType* MessageTypeOf<KV_ReadStockAdd_Reply>();
template const MessageType* MessageTypeOf<KV_HandleStock_Request>();
template const MessageType* MessageTypeOf<KV_HandleStock_Reply>();
template const MessageType* MessageTypeOf<KV_StockExpend_Request>();
template const MessageType* MessageTypeOf<KV_StockExpend_Reply>();
template const MessageType* MessageTypeOf<KV_HandleStockExpend_Request>();
template const MessageType* MessageTypeOf<KV_HandleStockExpend_Reply>();
// The default encoding is made from a value-initialised message, so a member with an initialiser
// in its struct is encoded with that value; changing such an initialiser changes these bytes too.
template const MessageType* MessageTypeOf<KV_StockQuery_Request>();
template const MessageType* MessageTypeOf<KV_StockQuery_Reply>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuery_Request>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuery_Reply>();
template const MessageType* MessageTypeOf<KV_ReadReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_ReadReturnGoods_Reply>();
template const MessageType* MessageTypeOf<KV_ReadReissue_Request>();
template const MessageType* MessageTypeOf<KV_ReadReissue_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_HandleReturnGoods_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReissue_Request>();
template const MessageType* MessageTypeOf<KV_HandleReissue_Reply>();

}  // namespace wire
