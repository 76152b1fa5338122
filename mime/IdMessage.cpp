/*
 * Maps a mail message's raw header lines to its properties and builds the header block to write
 * back from them. ApplyHeaderLines fills the properties from HeaderLines using the mv helpers, and
 * leaves the header's boundary for the body reader. BuildHeaderLines starts from a copy of
 * HeaderLines and overwrites each field from the current properties. From, Subject, To and Cc keep
 * their line as read while it still decodes to what the property holds. The charset for encoded
 * words comes from DefaultHeaderCharset, and then the overridable ChooseHeaderCharset may change
 * it.
 */
#include "mime/IdMessage.h"

#include "mime/HeaderText.h"
#include "mime/IdMessageEncoder.h"
#include "mime/IdMessageStrings.h"
#include "mime/MimeParameters.h"

#include <charconv>
#include <limits>

using namespace mv::msg;

namespace mv {
// "urgent" is tested before "non-priority", and a match on either anywhere in the value decides
// the result. Otherwise the leading number is taken and one is subtracted: "1 (Highest)" gives 0
// (mpHighest), "9" gives 8. Anything unparsable, including an empty value, falls back to 3 and so
// to mpNormal.
TIdMessagePriority PriorityFromHeader(const std::string &value) {
  const std::string lower = LowerAscii(value);
  if (lower.find("urgent") != std::string::npos)
    return mpHigh;
  if (lower.find("non-priority") != std::string::npos)
    return mpLow;
  std::string first = Trim(value);
  // With no blank, find gives npos and substr keeps the whole trimmed value.
  first = Trim(first.substr(0, first.find(' ')));
  int n = 3;
  auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), n);
  // The lowest number has no predecessor to hold it by.
  if (ec != std::errc() || end != first.data() + first.size() || first.empty() ||
      n == std::numeric_limits<int>::min())
    n = 3;
  return static_cast<TIdMessagePriority>(n - 1);
}

std::string CharSetOf(const std::string &contentType) {
  // Upper-casing makes "utf-8" and "UTF-8" compare equal wherever CharSet is checked.
  return UpperAscii(MimeParameterValue(contentType, "charset"));
}

// An address header the parser cannot follow keeps what was read of it up to
// there: a message must never become unreadable over the form of one address
// (the courier could then never file it).
void ReadAddressHeader(TIdEMailAddressItem &item, const std::string &value, bool decode) {
  try {
    item.SetText(value);
  } catch (const EIdEmailParseError &) {
  }
  // Decoding runs after parsing, so a decoded name holding a comma or quote cannot split the
  // address.
  if (decode) {
    item.Name = DecodeHeaderText(item.Name);
    item.Address = DecodeHeaderText(item.Address);
  }
}

void ReadAddressHeader(TIdEMailAddressList &list, const std::string &value, bool decode) {
  try {
    list.SetAddressesText(value);
  } catch (const EIdEmailParseError &) {
  }
  // When decode is false, the loop body never runs and the entries stay as parsed.
  for (int i = 0; decode && i < list.Count(); ++i) {
    list.Items(i).Name = DecodeHeaderText(list.Items(i).Name);
    list.Items(i).Address = DecodeHeaderText(list.Items(i).Address);
  }
}

void SetDecodedAddress(TIdEMailAddressItem &item, const std::string &value) {
  ReadAddressHeader(item, value, true);
}

void SetDecodedAddresses(TIdEMailAddressList &list, const std::string &value) {
  ReadAddressHeader(list, value, true);
}

bool ReadSubjectUnchanged(const TIdHeaderList &read, const std::string &subject) {
  // A message with no Subject line never counts as unchanged, so BuildHeaderLines writes an
  // encoded Subject for it.
  return read.FindHeader("Subject") >= 0 && DecodeHeaderText(read.ValueOf("Subject")) == subject;
}

bool ReadAddressUnchanged(const TIdHeaderList &read, const std::string &name,
                          const TIdEMailAddressItem &item) {
  if (read.FindHeader(name) < 0)
    return false;
  TIdEMailAddressItem asRead;
  // ReadAddressHeader already swallows parse errors, so this catches what decoding throws. Any
  // such failure counts as changed, and the header is then encoded again.
  try {
    SetDecodedAddress(asRead, read.ValueOf(name));
  } catch (const std::exception &) {
    return false;
  }
  return asRead.Name == item.Name && asRead.Address == item.Address;
}

bool ReadAddressesUnchanged(const TIdHeaderList &read, const std::string &name,
                            const TIdEMailAddressList &list) {
  if (read.FindHeader(name) < 0)
    return false;
  TIdEMailAddressList asRead;
  try {
    SetDecodedAddresses(asRead, read.ValueOf(name));
  } catch (const std::exception &) {
    return false;
  }
  // The comparison is by position: the same addresses in another order count as changed.
  if (asRead.Count() != list.Count())
    return false;
  for (int i = 0; i < list.Count(); ++i)
    if (asRead.Items(i).Name != list.Items(i).Name || asRead.Items(i).Address != list.Items(i).Address)
      return false;
  return true;
}

// Entries are joined by bare commas. An entry with a blank, comma or quote is quoted, with inner
// quotes doubled. For example, {"a b", "c", "x\"y"} gives "a b",c,"x""y". An empty list gives "".
std::string CommaText(const std::vector<std::string> &entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i)
      out += ',';
    const std::string &e = entries[i];
    if (e.find_first_of(" ,\"") == std::string::npos) {
      out += e;
      continue;
    }
    out += '"';
    for (char c : e) {
      if (c == '"')
        out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}
} // namespace mv

TIdMessage::TIdMessage() {
  ResetMessage();
  FEncoding = meMIME; // the parts collection already chose "MIME"
}

TIdMessage::~TIdMessage() = default;

void TIdMessage::SetEncoding(TIdMessageEncoding encoding) {
  // The encoder name is set first, so if it throws, FEncoding keeps its old value and the two stay
  // in step.
  SetAttachmentEncoding(encoding == meMIME ? "MIME" : "UUE");
  FEncoding = encoding;
}

void TIdMessage::SetUseNowForDate(bool useNow) {
  // Returning early keeps an explicit Date when it is set to false again. Turning it off stamps
  // the current time, and turning it on clears Date to 0.
  if (useNow == UseNowForDate())
    return;
  Date = useNow ? 0 : mv::Now();
}

void TIdMessage::ResetMessage() {
  ResetHeaderFields();
  ResetContent();
}

// Only header properties are cleared. NoEncode, NoDecode, DeleteTempFiles, OnInitializeISO and the
// encoding are kept.
void TIdMessage::ResetHeaderFields() {
  CCList.Clear();
  BccList.Clear();
  Recipients.Clear();
  ReplyTo.Clear();
  NewsGroups.clear();
  HeaderLines.Clear();
  ExtraHeaders.Clear();
  BoundaryStack.Clear();
  Date = 0;
  From.SetText("");
  ReceiptRecipient.SetText("");
  Sender.SetText("");
  Organization.clear();
  References.clear();
  Subject.clear();
  ContentType.clear();
  CharSet.clear();
  ContentTransferEncoding.clear();
  ContentDisposition.clear();
  MessageId.clear();
  Priority = mpNormal;
}

void TIdMessage::ResetContent() {
  Parts.Clear();
  Body.clear();
}

void TIdMessage::ChooseHeaderCharset(TTransfer &transfer, char &headerEncoding, std::string &charSet) {
  // Without a handler, the values from DefaultHeaderCharset are left as they are.
  if (OnInitializeISO)
    OnInitializeISO(transfer, headerEncoding, charSet);
}

void TIdMessage::ApplyHeaderLines() {
  const TIdHeaderList &h = HeaderLines;
  ContentType = h.ValueOf("Content-Type");
  CharSet = mv::CharSetOf(ContentType);
  ContentTransferEncoding = h.ValueOf("Content-Transfer-Encoding");
  ContentDisposition = h.ValueOf("Content-Disposition");
  Subject = mv::DecodeHeaderText(h.ValueOf("Subject"));
  mv::ReadAddressHeader(From, h.ValueOf("From"), true);
  MessageId = h.ValueOf("Message-Id");
  SplitCommaList(h.ValueOf("Newsgroups"), NewsGroups);
  mv::ReadAddressHeader(Recipients, h.ValueOf("To"), true);
  mv::ReadAddressHeader(CCList, h.ValueOf("Cc"), true);
  mv::ReadAddressHeader(BccList, h.ValueOf("Bcc"), true);
  Organization = h.ValueOf("Organization");
  // Disposition-Notification-To takes precedence. Return-Receipt-To is read only when the first
  // yields no address text.
  mv::ReadAddressHeader(ReceiptRecipient, h.ValueOf("Disposition-Notification-To"), false);
  if (ReceiptRecipient.Text().empty())
    mv::ReadAddressHeader(ReceiptRecipient, h.ValueOf("Return-Receipt-To"), false);
  References = h.ValueOf("References");
  mv::ReadAddressHeader(ReplyTo, h.ValueOf("Reply-To"), false);
  Date = ParseMessageDate(h.ValueOf("Date"));
  mv::ReadAddressHeader(Sender, h.ValueOf("Sender"), false);
  std::string priority = h.ValueOf("Priority");
  if (priority.empty())
    priority = h.ValueOf("X-Priority");
  Priority = mv::PriorityFromHeader(priority);
  BoundaryStack.Push(TIdMIMEBoundary::BoundaryOf(ContentType));
}

std::unique_ptr<TIdHeaderList> TIdMessage::BuildHeaderLines() {
  // The part totals must be counted first, because the UU check and PrepareHeaders both use them.
  Parts.CountParts();
  if (FEncoding == meUU) {
    if (Parts.RelatedPartTotal > 0 || Parts.TextPartTotal > 0)
      throw EIdMessageException("Invalid Encoding. UU only allows Body and Attachments");
  } else {
    Parts.EncoderInfo().PrepareHeaders(*this);
    // A message built again (the editor keeps one for the whole run) must not
    // collect a second charset parameter.
    if (!CharSet.empty() && FindAscii(ContentType, "charset=") == std::string::npos) {
      // For example, ContentType "text/plain" and CharSet "UTF-8" become
      // "text/plain;\r\n\tcharset=\"UTF-8\"". An empty ContentType becomes only the parameter.
      const std::string parameter = "charset=\"" + CharSet + "\"";
      ContentType = ContentType.empty() ? parameter : ContentType + ";\r\n\t" + parameter;
    }
  }

  TTransfer transfer;
  char letter;
  std::string charset;
  DefaultHeaderCharset(transfer, letter, charset);
  ChooseHeaderCharset(transfer, letter, charset);

  auto result = std::make_unique<TIdHeaderList>();
  // Every read header, including ones no property covers, is carried over. The SetValue calls
  // below then replace the fields the properties own.
  result->AddStrings(HeaderLines);
  TIdHeaderList &h = *result;
  // A header read with the message stays as read while its property still
  // says what it said: encoding it again would turn UTF-8 words into
  // Windows-1251 ones and lose what that code page cannot hold.
  if (!mv::ReadAddressUnchanged(HeaderLines, "From", From))
    h.SetValue("From", EncodeAddressForHeader(From, letter, transfer, charset));
  if (!mv::ReadSubjectUnchanged(HeaderLines, Subject))
    h.SetValue("Subject", EncodeHeaderWords(Subject, "", letter, transfer, charset));
  if (!mv::ReadAddressesUnchanged(HeaderLines, "To", Recipients))
    h.SetValue("To", EncodeAddressListForHeader(Recipients, letter, transfer, charset));
  if (!mv::ReadAddressesUnchanged(HeaderLines, "Cc", CCList))
    h.SetValue("Cc", EncodeAddressListForHeader(CCList, letter, transfer, charset));
  // Newsgroups, and every field from Sender on, are always written from the properties, whether or
  // not they were read. Bcc is never written.
  h.SetValue("Newsgroups", mv::CommaText(NewsGroups));
  if (FEncoding == meMIME) {
    h.SetValue("Content-Type", ContentType);
    // MIME-Version is written only when the message has parts.
    if (Parts.Count() > 0)
      h.SetValue("MIME-Version", "1.0");
    h.SetValue("Content-Transfer-Encoding", ContentTransferEncoding);
    if (StartsAscii(Trim(ContentType), "multipart/")) {
      // A message read as one file (a scanner's PDF) is written as a
      // multipart: its own transfer encoding and file name described that
      // file, and would make the container unreadable or a second copy of it.
      const std::string cte = Trim(ContentTransferEncoding);
      if (!SameAscii(cte, "7bit") && !SameAscii(cte, "8bit") && !SameAscii(cte, "binary"))
        h.SetValue("Content-Transfer-Encoding", "");
      h.SetValue("Content-Disposition", "");
    }
  }
  h.SetValue("Sender", Sender.Text());
  h.SetValue("Reply-To", EncodeAddressListForHeader(ReplyTo, letter, transfer, charset));
  h.SetValue("Organization", EncodeHeaderWords(Organization, "", letter, transfer, charset));
  h.SetValue("Disposition-Notification-To",
             EncodeAddressForHeader(ReceiptRecipient, letter, transfer, charset));
  h.SetValue("References", References);
  // When Date is 0 (UseNowForDate), the time of building is written.
  h.SetValue("Date", FormatMessageDate(Date == 0 ? mv::Now() : Date));
  if (Priority != mpNormal)
    h.SetValue("X-Priority", std::to_string(static_cast<int>(Priority) + 1));
  // ExtraHeaders are appended after all other fields, not merged into them.
  h.AddStrings(ExtraHeaders);
  return result;
}
