// Descriptors of the messages of StockMessages.h (one half).

#include "protocol/MessageTypeImpl.h"

namespace wire {

// The descriptor holds no message data. Both JSON callbacks work on a local message, so one
// descriptor serves every conversion of its type.
template const MessageType* MessageTypeOf<KV_CheckReissue_Request>();
template const MessageType* MessageTypeOf<KV_CheckReissue_Reply>();
template const MessageType* MessageTypeOf<KV_CheckReturnGoods_Request>();
template const MessageType* MessageTypeOf<KV_CheckReturnGoods_Reply>();
template const MessageType* MessageTypeOf<KV_ReadReissueData_Request>();
template const MessageType* MessageTypeOf<KV_ReadReissueData_Reply>();
template const MessageType* MessageTypeOf<KV_PrintLockCheck_Request>();
template const MessageType* MessageTypeOf<KV_PrintLockCheck_Reply>();
// This notice has no reply type in the list. Where a command's reply pointer is null,
// ProtocolDoc.cpp prints that the server sends no reply instead of a field list.
template const MessageType* MessageTypeOf<KV_PrintFreeLock_Notice>();
template const MessageType* MessageTypeOf<KV_BulkPrintLockCheck_Request>();
template const MessageType* MessageTypeOf<KV_BulkPrintLockCheck_Reply>();
template const MessageType* MessageTypeOf<KV_SendRepair_Request>();
template const MessageType* MessageTypeOf<KV_SendRepair_Reply>();
template const MessageType* MessageTypeOf<KV_HandleSendRepair_Request>();
template const MessageType* MessageTypeOf<KV_HandleSendRepair_Reply>();
template const MessageType* MessageTypeOf<KV_ReprintOrder_Request>();
template const MessageType* MessageTypeOf<KV_ReprintOrder_Reply>();
template const MessageType* MessageTypeOf<KV_HandleReprintOrder_Request>();
template const MessageType* MessageTypeOf<KV_HandleReprintOrder_Reply>();
// Renaming a message struct means renaming it here as well; if the struct is removed, its line
// fails to compile rather than leaving a stale descriptor.
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuerySave_Request>();
template const MessageType* MessageTypeOf<KV_ReadRepertoryQuerySave_Reply>();

}  // namespace wire
