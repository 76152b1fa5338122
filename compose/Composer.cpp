/*
 * Turns the editor's fields into a message and sends it. WrapLongLines splits over-long paragraphs
 * at blanks near kWrapColumn. FillMessage rebuilds the headers, content type, attachment names,
 * Message-ID and transfer encoding on a message object that is reused for every send.
 * ConfigureSmtp copies the settings into the client, and SendAndKeepCopy sends, disconnects and
 * then writes a copy under the first free name. The attachment helpers add parts, remove them by
 * file name and list them for the editor.
 */
#include "compose/Composer.h"

#include "compose/OutgoingNames.h"
#include "net/IdSMTP.h"
#include "platform/FileSystem.h"

namespace mv {
namespace {
// Where a line of text starting at begin ends, and where the next begins.
std::pair<std::size_t, std::size_t> NextBreak(const std::string &text, std::size_t begin) {
  // If the rest fits in kWrapColumn, it is the last line. Otherwise the cut goes at the last blank
  // at or before begin+kWrapColumn; a blank found before begin belongs to an earlier line, so the
  // search then goes forward. A blank is used only if the line up to it stays within
  // kMaxLineBytes, and that blank is dropped. Otherwise the text is cut hard at kMaxLineBytes with
  // nothing dropped.
  const std::size_t rest = text.size() - begin;
  if (rest <= kWrapColumn)
    return {text.size(), text.size()};
  std::size_t blank = text.rfind(' ', begin + kWrapColumn);
  if (blank == std::string::npos || blank < begin)
    blank = text.find(' ', begin + kWrapColumn);
  if (blank != std::string::npos && blank - begin <= kMaxLineBytes)
    return {blank, blank + 1};
  const std::size_t cut = begin + std::min(rest, kMaxLineBytes);
  return {cut, cut};
}

// Any byte of 0x80 or above means the Windows-1251 body is not 7-bit.
bool HasHighBytes(const TIdLines &lines) {
  for (const std::string_view line : lines)
    for (const char c : line)
      if (static_cast<unsigned char>(c) >= 0x80)
        return true;
  return false;
}
} // namespace

std::vector<std::string> WrapLongLines(const std::vector<std::string> &paragraphs) {
  std::vector<std::string> lines;
  lines.reserve(paragraphs.size());
  for (const std::string &paragraph : paragraphs) {
    // A paragraph within kMaxLineBytes stays whole even when longer than kWrapColumn. An empty
    // paragraph also takes this path; the loop below would push nothing for it.
    if (paragraph.size() <= kMaxLineBytes) {
      lines.push_back(paragraph);
      continue;
    }
    for (std::size_t begin = 0; begin < paragraph.size();) {
      const auto [end, next] = NextBreak(paragraph, begin);
      lines.push_back(paragraph.substr(begin, end - begin));
      begin = next;
    }
  }
  return lines;
}

void FillMessage(TIdMessage &message, const EditorFields &fields, const MailSettings &settings) {
  message.Body = WrapLongLines(fields.Paragraphs);
  message.From.SetText(settings.PersonalEmail);
  message.ReplyTo.SetAddressesText(settings.PersonalEmail);
  message.Recipients.SetAddressesText(fields.To);
  message.Subject = fields.Subject;
  // The index follows the priority combo box. Values outside mpHighest..mpLowest fall back to
  // normal priority.
  message.Priority = fields.PriorityIndex >= mpHighest && fields.PriorityIndex <= mpLowest
                         ? static_cast<TIdMessagePriority>(fields.PriorityIndex)
                         : mpNormal;
  message.CCList.SetAddressesText(fields.Cc);
  message.BccList.SetAddressesText("");
  message.ReceiptRecipient.SetText(fields.ReturnReceipt ? message.From.Text() : std::string());
  // The same message object is sent again and again: its content type is
  // made afresh, so a message whose attachments were removed is plain again.
  message.ContentType = "text/plain";
  message.CharSet = kComposedCharSet;
  bool attachments = false;
  for (int i = 0; i < message.Parts.Count(); ++i)
    if (auto *attachment = dynamic_cast<TIdAttachment *>(&message.Parts[i])) {
      // Attachment names are re-encoded at every send, from each part's current content type and
      // disposition.
      NameAttachmentForSending(*attachment);
      attachments = true;
    }
  // Each send is a new message to its recipients, also when the editor sends
  // the same object again.
  message.ExtraHeaders.SetValue("Message-ID", NewMessageId(message.From.Address));
  // "8bit" is set only for a plain body with high bytes. With attachments, or with ASCII text, the
  // value is left empty.
  message.ContentTransferEncoding = !attachments && HasHighBytes(message.Body) ? "8bit" : "";
}

// The timeout settings are in seconds and the client takes milliseconds, so 30 becomes 30000.
void ConfigureSmtp(TIdSMTP &smtp, const MailSettings &settings) {
  // A type the file holds but no one knows keeps the client's own.
  if (settings.SmtpAuthType >= atNone && settings.SmtpAuthType <= atPlain)
    smtp.SetAuthenticationType(static_cast<TAuthenticationType>(settings.SmtpAuthType));
  smtp.Username = settings.SmtpUser;
  smtp.Password = settings.SmtpPassword;
  smtp.Host = settings.SmtpHost;
  smtp.Port = settings.SmtpPort;
  smtp.TLS = settings.SmtpTLS;
  smtp.ReadTimeout = settings.SmtpReadTimeout * 1000;
  smtp.ConnectTimeout = settings.SmtpConnectTimeout * 1000;
}

// Returns SMsg.eml, or C1_SMsg.eml, C2_SMsg.eml and so on, whichever is first not present in
// sendDir.
std::string FreeSentCopyPath(const std::string &sendDir) {
  const std::string name = "SMsg.eml";
  std::string path = sendDir + name;
  for (int n = 1; FileExists(path); ++n)
    path = sendDir + "C" + std::to_string(n) + "_" + name;
  return path;
}

std::string SendAndKeepCopy(TIdSMTP &smtp, TIdMessage &message, const std::string &sendDir) {
  smtp.Connect(-1);
  try {
    smtp.SendMessage(message);
  } catch (...) {
    // If the disconnect also fails, that failure is swallowed so that the send's exception is the
    // one rethrown.
    try {
      smtp.Disconnect();
    } catch (...) {
      // the send's own error is the one to show
    }
    throw;
  }
  smtp.Disconnect();
  // The copy is written only after a send and disconnect that both succeeded.
  std::string path = FreeSentCopyPath(sendDir);
  message.WriteToFile(path);
  return path;
}

void AddAttachment(TIdMessage &message, const std::string &path) {
  message.Parts.AddAttachment(path);
}

// Every attachment with that file name is removed. The loop walks backwards so that each Delete
// leaves the indices still to visit unchanged.
void RemoveAttachments(TIdMessage &message, const std::string &fileName) {
  for (int i = message.Parts.Count() - 1; i >= 0; --i)
    if (const auto *a = dynamic_cast<const TIdAttachment *>(&message.Parts[i]); a && a->FileName == fileName)
      message.Parts.Delete(i);
}

// Attachments are listed by file name; any other part shows its content type as its text.
std::vector<PartEntry> PartEntries(const TIdMessage &message) {
  std::vector<PartEntry> entries;
  for (int i = 0; i < message.Parts.Count(); ++i) {
    const TIdMessagePart &part = message.Parts[i];
    if (const auto *a = dynamic_cast<const TIdAttachment *>(&part))
      entries.push_back({a->FileName, a->ContentType()});
    else
      entries.push_back({part.ContentType(), part.ContentType()});
  }
  return entries;
}
} // namespace mv
