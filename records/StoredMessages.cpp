/*
 * Backs the viewers of kept message copies without any window. Each function parses its file
 * afresh with TIdMessage, so nothing is kept between calls. Listing gathers read errors as texts,
 * while reading and writing out let the reader's error reach the caller.
 */
#include "records/StoredMessages.h"

#include "desk/AttachmentLookup.h"
#include "desk/MessageView.h"
#include "mime/IdMessage.h"
#include "mime/Koi8.h"
#include "platform/DateTexts.h"
#include "platform/FileSystem.h"
#include "records/ProtocolTable.h"

#include <exception>

namespace mv {
namespace {
std::string DateText(TDateTime date) {
  // A date of 0 lists as an empty column rather than as a day.
  return date == 0 ? std::string() : ShortDateText(DayOf(date));
}

// Names come from the mail: one that names a directory or climbs out of
// attachDir must not be written at all.
bool StaysInDirectory(const std::string &name) {
  // For example "report.pdf" passes, while "", "..", and "a/b.txt" fail.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
} // namespace

StoredListing ListStoredMessages(const std::string &dir, StoredKind kind) {
  std::vector<std::string> paths;
  ListFiles(dir, "*.eml", paths);
  StoredListing listing;
  TIdMessage message;
  for (const std::string &path : paths) {
    try {
      // One message object serves every file, so it is reset before each read and nothing from the
      // previous file carries over.
      message.ResetMessage();
      message.ReadFromFile(path);
    } catch (const std::exception &e) {
      listing.Errors.push_back(e.what());
      continue;
    }
    const std::string second = kind == StoredKind::Deleted ? DecodeKoi8Word(PersonText(message.From))
                                                           : PeopleText(message.Recipients);
    listing.Rows.push_back({message.Subject, second, DateText(message.Date), path});
  }
  return listing;
}

StoredContent ReadStoredMessage(const std::string &path) {
  TIdMessage message;
  message.ReadFromFile(path);
  const MessageViewContents view = ViewOf(message, false);
  StoredContent content;
  content.Text = PlainViewText(view);
  for (const MessageViewContents::Attachment &a : view.Attachments)
    content.Attachments.push_back({a.Name, a.ContentType});
  return content;
}

bool DeleteStoredMessage(const std::string &path) {
  // A file that is already gone counts as deleted and gives true.
  return !FileExists(path) || DeleteFileAt(path);
}

void EmptyDirectoryFiles(const std::string &dir) {
  std::vector<std::string> files;
  // Without the directory the list stays empty and nothing is deleted; a failed delete is passed
  // over.
  if (DirectoryExists(dir))
    ListFiles(dir, "*", files); // every file, with or without a dot
  for (const std::string &file : files)
    DeleteFileAt(file);
}

std::string WriteOutStoredAttachment(const std::string &messagePath, const std::string &name,
                                     const std::string &attachDir) {
  // Checked before the message is parsed, so a rejected name costs no read.
  if (!StaysInDirectory(name))
    throw EIdException("Error saving attachment.");
  TIdMessage message;
  message.ReadFromFile(messagePath);
  std::string target = attachDir + name;
  const int index = FindAttachment(message, name);
  // A negative index (name not found) or an existing file skips the copy, yet the target path is
  // still returned.
  if (index >= 0 && !FileExists(target))
    static_cast<TIdAttachment &>(message.Parts[index]).CopyToFile(target);
  return target;
}
} // namespace mv
