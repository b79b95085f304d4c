// Descriptors of the messages of RefDataMessages.h.

#include "protocol/MessageTypeImpl.h"

namespace protocol {

namespace wire {

// An explicit instantiation compiles the whole template body for this type, lambdas included. A
// message without kName, without a default constructor or with a field the codec cannot handle
// therefore stops the build in this source, not where the descriptor is used.
template const MessageType* MessageTypeOf<KV_ReadGoodsTable_Request>();
template const MessageType* MessageTypeOf<KV_ReadGoodsTable_Reply>();
template const MessageType* MessageTypeOf<KV_ReadChannelTable_Request>();
template const MessageType* MessageTypeOf<KV_ReadChannelTable_Reply>();
template const MessageType* MessageTypeOf<KV_ReadSetMealTable_Request>();
template const MessageType* MessageTypeOf<KV_ReadSetMealTable_Reply>();
template const MessageType* MessageTypeOf<KV_ReadRepertory_Request>();
template const MessageType* MessageTypeOf<KV_ReadRepertory_Reply>();
// The order of these lines carries no meaning: a descriptor is found by its type argument, and no
// command id is set here.
template const MessageType* MessageTypeOf<KV_ImportTaobaoOrder_Request>();
template const MessageType* MessageTypeOf<KV_ImportTaobaoOrder_Reply>();
template const MessageType* MessageTypeOf<KV_ReadTaobaoSendOrder_Request>();
template const MessageType* MessageTypeOf<KV_ReadTaobaoSendOrder_Reply>();
template const MessageType* MessageTypeOf<KV_TaobaoMappingTab_Request>();
template const MessageType* MessageTypeOf<KV_TaobaoMappingTab_Reply>();
template const MessageType* MessageTypeOf<KV_HandleTaobaoSendToReturn_Request>();
template const MessageType* MessageTypeOf<KV_HandleTaobaoSendToReturn_Reply>();
template const MessageType* MessageTypeOf<KV_HaiXinMappingTab_Request>();
template const MessageType* MessageTypeOf<KV_HaiXinMappingTab_Reply>();

}  // namespace wire

}  // namespace protocol
