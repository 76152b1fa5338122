/*
 * Turns a parsed message into what the message view and the message list show. Header fields are
 * made readable through PersonText, PeopleText and DecodeKoi8Word, and dates are formatted. ViewOf
 * runs the body rule first on the top body and then on each text part in order, so every later
 * text part overwrites the content type, encoding and lines set before it. Attachment parts only
 * add entries to the attachment list.
 */
#include "desk/MessageView.h"

#include "desk/AttachmentLookup.h"
#include "mime/BodyText.h"
#include "mime/HtmlText.h"
#include "mime/IdDateTime.h"
#include "mime/Koi8.h"
#include "mime/ReadableText.h"
#include "platform/CodePage.h"
#include "platform/DateTexts.h"

#include <cstdio>
#include <ctime>

namespace mv {
namespace {

// The body rule: the content type shown in the header panel decides whether
// the lines are KOI8-R text to convert and whether they are HTML. A body
// still in its transfer encoding is shown decoded.
void ApplyBodyRule(MessageViewContents &view, const TIdLines &body, const std::string &transferEncoding) {
  // Decoding comes first so that both the UTF-8 copy and the KOI8-R conversion below work on plain
  // text rather than on base64 or quoted-printable.
  std::vector<std::string> lines = TransferDecodedLines(body, transferEncoding);
  const std::string type = UpperAscii(view.CTyp);
  view.Html = type.find("TEXT/HTML") != std::string::npos;
  // This must stay above the conversion loop: BodyUtf8 is built from the lines in their own
  // charset, while BodyLines get Koi8ToWin's output.
  view.BodyUtf8 = BodyTextAsUtf8(lines, view.CTyp);
  if (type.find("KOI8-R") != std::string::npos)
    for (std::string &line : lines)
      line = Koi8ToWin(line);
  view.BodyLines = std::move(lines);
}

// A quoted display name as a person reads it: without the quotes and the
// backslashes that escape quotes inside it.
std::string Unquoted(const std::string &name) {
  // A name shorter than two characters, such as a lone quote, or one not quoted at both ends is
  // returned as it is.
  if (name.size() < 2 || name.front() != '"' || name.back() != '"')
    return name;
  std::string text;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    // For "a\"b" the backslash at index 2 is skipped and the quote after it is kept, giving a"b. A
    // backslash right before the closing quote is kept as text.
    if (name[i] == '\\' && i + 2 < name.size())
      ++i;
    text += name[i];
  }
  return text;
}

std::string MonthAbbreviation(int month) {
  // Only the month matters, but strftime needs a valid date, so day 1 of year 2000 is used. Month
  // 1 becomes tm_mon 0.
  std::tm tm{};
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  tm.tm_year = 100;
  char buffer[64];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%b", &tm);
  // The strftime text is taken as UTF-8 and converted to the program's code page.
  return Utf8ToWin1251(std::string_view(buffer, n));
}

} // namespace

std::string PersonText(const TIdEMailAddressItem &item) {
  const std::string name = Unquoted(item.Name);
  if (name.empty())
    return item.Address;
  // An empty name gives the bare address, and an empty address gives the name alone.
  return item.Address.empty() ? name : name + " <" + item.Address + ">";
}

std::string PeopleText(const TIdEMailAddressList &list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i)
    text += (i ? ", " : "") + PersonText(list.Items(i));
  return text;
}

std::string ViewDateText(TDateTime date) {
  const DateTimeFields f = DecodeDateTime(date);
  char text[64];
  std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d", f.Day, MonthAbbreviation(f.Month).c_str(),
                f.Year, f.Hour, f.Minute, f.Second);
  return text;
}

std::string RowDateText(TDateTime date) {
  return ShortDateText(DayOf(date));
}

MessageRow RowOf(const TIdMessage &message, int size) {
  MessageRow row;
  row.Caption = DecodeKoi8Word(message.Subject);
  row.From = DecodeKoi8Word(PersonText(message.From));
  row.Date = RowDateText(message.Date);
  row.Size = std::to_string(size);
  return row;
}

std::string PlainViewText(const MessageViewContents &contents) {
  return contents.Html ? HtmlToText(contents.BodyUtf8) : contents.BodyUtf8;
}

MessageViewContents ViewOf(const TIdMessage &message, bool retrieval) {
  MessageViewContents view;
  view.From = DecodeKoi8Word(PersonText(message.From));
  view.Recipients = DecodeKoi8Word(PeopleText(message.Recipients));
  view.Cc = PeopleText(message.CCList);
  view.Subject = DecodeKoi8Word(message.Subject);
  view.Date = ViewDateText(message.Date);
  view.Receipt = message.ReceiptRecipient.Text();
  view.Organization = DecodeKoi8Word(message.Organization);
  if (retrieval)
    view.Priority = std::to_string(static_cast<int>(message.Priority) + 1);
  view.CTyp = message.ContentType;
  view.C_encode = message.ContentTransferEncoding;
  // Set whenever the message has parts, text parts included.
  view.PaperClip = message.Parts.Count() > 0;
  ApplyBodyRule(view, message.Body, message.ContentTransferEncoding);
  // With several text parts the last one decides what is shown.
  for (int i = 0; i < message.Parts.Count(); ++i) {
    const TIdMessagePart &part = message.Parts[i];
    // Attachments are tested first, so a part that is an attachment never reaches the text branch.
    if (const auto *attachment = dynamic_cast<const TIdAttachment *>(&part)) {
      view.Attachments.push_back({AttachmentName(*attachment), attachment->ContentType()});
    } else if (const auto *text = dynamic_cast<const TIdText *>(&part)) {
      view.CTyp = text->ContentType();
      view.C_encode = text->ContentTransfer();
      // No transfer encoding is passed, because text parts arrive already decoded.
      ApplyBodyRule(view, text->Body, {}); // the reader decoded it
    }
  }
  return view;
}

} // namespace mv
