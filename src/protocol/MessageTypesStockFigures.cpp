// Descriptors of the messages of the stock figures (StockMessages.h): the
// overview (14), warehouse stock (15, 48) and the print locks (34, 35, 42).

#include "protocol/MessageTypeImpl.h"

namespace protocol {

namespace wire {

template const MessageType* MessageTypeOf<KV_StockQuery_Request>();
template const MessageType* MessageTypeOf<KV_StockQuery_Reply>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuery_Request>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuery_Reply>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuerySave_Request>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuerySave_Reply>();
template const MessageType* MessageTypeOf<KV_PrintLockCheck_Request>();
template const MessageType* MessageTypeOf<KV_PrintLockCheck_Reply>();
template const MessageType* MessageTypeOf<KV_PrintFreeLock_Notice>();
template const MessageType* MessageTypeOf<KV_BulkPrintLockCheck_Request>();
template const MessageType* MessageTypeOf<KV_BulkPrintLockCheck_Reply>();

}  // namespace wire

}  // namespace protocol
