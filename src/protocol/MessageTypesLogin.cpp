// Descriptors of the messages of LoginMessages.h, NotifyMessages.h, PeerMessages.h.

#include "protocol/MessageTypeImpl.h"

namespace protocol {

namespace wire {

// These lines make the compiler emit each descriptor function in this source. Sources that do not
// include MessageTypeImpl.h link against these copies, so a message without such a line leaves
// them with an unresolved symbol.
template const MessageType* MessageTypeOf<KV_Login_Requst>();
template const MessageType* MessageTypeOf<KV_Login_Reply>();
template const MessageType* MessageTypeOf<KV_CheckVersion_Request>();
template const MessageType* MessageTypeOf<KV_CheckVersion_Reply>();
template const MessageType* MessageTypeOf<KV_BaseInformation_Request>();
template const MessageType* MessageTypeOf<KV_BaseInformation_Reply>();
template const MessageType* MessageTypeOf<KV_AspNetPrint_Request>();
template const MessageType* MessageTypeOf<KV_AspNetPrint_Reply>();
template const MessageType* MessageTypeOf<KV_MailReceive_Request>();
template const MessageType* MessageTypeOf<KV_MailReceive_Reply>();
template const MessageType* MessageTypeOf<KV_MailSend_Request>();
template const MessageType* MessageTypeOf<KV_MailSend_Reply>();
// Posting a notice and opening or closing one are both answered with KV_SendGoodsMsg_Reply, so
// neither request has a reply line of its own.
template const MessageType* MessageTypeOf<KV_SendGoodsMsgInsert_Request>();
template const MessageType* MessageTypeOf<KV_SendGoodsMsgUpdate_Request>();
template const MessageType* MessageTypeOf<KV_SendGoodsMsg_Reply>();
// ProtocolDoc.cpp asks for this descriptor and the next directly by type, not through the command
// table.
template const MessageType* MessageTypeOf<CCmdServerFadeNotify>();
template const MessageType* MessageTypeOf<CCmdServerRegister>();

}  // namespace wire

}  // namespace protocol
