/*
 * Reads the message/rfc822 parts that a message has stored to files as messages of their own,
 * nested down to kMaxForwardedDepth, and lists the attachments of a message and of each message
 * read that way in one flat list. ReadForwardedMessages passes depth + 1 on to ReadMessageFile,
 * and AttachmentsForRouting follows the InnerMessage links it sets.
 */
#include "mime/ForwardedMessages.h"

#include "mime/IdMessage.h"
#include "mime/IdMessageReader.h"
#include "mime/IdMessageStrings.h"
#include "platform/IdStream.h"

using namespace mv::msg;

namespace mv {
bool IsForwardedMessage(const TIdAttachment &part) {
  const std::string type = Trim(part.ContentType());
  // The type must be exactly "message/rfc822" or go on with ';' or a blank or control byte, so a
  // longer type such as "message/rfc822x" is not taken.
  return StartsAscii(type, "message/rfc822") &&
         (type.size() == 14 || type[14] == ';' || static_cast<unsigned char>(type[14]) <= ' ');
}

void ReadForwardedMessages(TIdMessage &message, int depth) {
  if (depth >= kMaxForwardedDepth)
    return;
  for (int i = 0; i < message.Parts.Count(); ++i) {
    auto *part = dynamic_cast<TIdAttachment *>(&message.Parts[i]);
    if (!part || !IsForwardedMessage(*part) || part->StoredPath.empty())
      continue;
    auto inner = std::make_unique<TIdMessage>();
    // The inner message is read from the file with the outer message's temp-file setting.
    inner->DeleteTempFiles = message.DeleteTempFiles;
    try {
      TIdFileStream file(part->StoredPath, TIdFileMode::fmOpenRead);
      ReadMessageFile(*inner, file, false, depth + 1);
      part->InnerMessage = std::move(inner);
    } catch (const std::exception &) {
      // The forwarded message stays a plain attachment; the outer message
      // and its other parts are read all the same.
    }
  }
}

namespace {
void CollectForRouting(const TIdMessage &message, std::vector<const TIdAttachment *> &out) {
  for (int i = 0; i < message.Parts.Count(); ++i) {
    const auto *part = dynamic_cast<const TIdAttachment *>(&message.Parts[i]);
    if (!part)
      continue;
    out.push_back(part);
    // Each attachment comes before the parts of its inner message, so the list is in depth-first
    // order.
    if (part->InnerMessage)
      CollectForRouting(*part->InnerMessage, out);
  }
}
} // namespace

std::vector<const TIdAttachment *> AttachmentsForRouting(const TIdMessage &message) {
  std::vector<const TIdAttachment *> out;
  CollectForRouting(message, out);
  return out;
}
} // namespace mv
