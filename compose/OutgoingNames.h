#pragma once
// What a sent message needs so that every recipient's mail program reads it:
// attachment names that survive outside Windows-1251, and a Message-ID.
#include "mime/IdMessage.h"

#include <string>

namespace mv {
// Names the part for sending from its FileName (Windows-1251): a name with
// letters beyond ASCII goes as UTF-8 in an RFC 2231 "filename*" parameter,
// split into sections, and as RFC 2047 words in the type's "name" for mail
// programs that only know that form. An ASCII name is written plainly by the
// message writer. Made afresh at every send, so a message sent again carries
// its names once.
void NameAttachmentForSending(TIdAttachment &part);

// "<time.random@domain>", the domain taken from the sender's address.
std::string NewMessageId(const std::string &senderAddress);
} // namespace mv
