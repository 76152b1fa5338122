#pragma once
// A mailbox of documents on a real dovecot, a program directory whose rules
// file them, the headless check, and the courier's promises checked by
// content after whatever happened:
// - every document lies in its rule's directory at most once (exactly once
//   after a clean check), in no other rule's, with no row naming a missing
//   file and at most one row per filed file (exactly one after a clean check);
// - a message gone from the server has every document filed and its copy kept;
// - Temp/ and Arh/ are empty.
#include "DeskTestKit.h"
#include "RealServers.h"
#include "platform/IniFile.h"
#include "records/mData.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace desktest {

struct Doc {
  std::string name, bytes;
  std::string dir; // the rule directory it belongs in (UTF-8 name under the base)
};
struct Mail {
  std::string subject;
  std::vector<Doc> docs;
};

inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

// Six messages: PDFs (to "Pdf"), other files (to "All"), two same-named
// different files in one message, two identical files in another.
inline std::vector<Mail> OfficeMailbox(std::size_t pdfSize = 40000) {
  std::vector<Mail> mails;
  for (unsigned i = 1; i <= 4; ++i)
    mails.push_back({"Statement " + std::to_string(i),
                     {{"statement" + std::to_string(i) + ".pdf", RandomBytes(pdfSize, i), "Pdf"},
                      {"table" + std::to_string(i) + ".xls", RandomBytes(3000, 100 + i), "All"}}});
  mails.push_back(
      {"Scans", {{"scan.pdf", RandomBytes(9000, 7), "Pdf"}, {"scan.pdf", RandomBytes(9500, 8), "Pdf"}}});
  const std::string twice = RandomBytes(5000, 9);
  mails.push_back({"Twice", {{"copy.txt", twice, "All"}, {"copy.txt", twice, "All"}}});
  return mails;
}

// The mails as message texts from one sender.
inline std::vector<std::string> MailTexts(const std::vector<Mail> &mails) {
  std::vector<std::string> texts;
  for (const Mail &mail : mails) {
    std::vector<Attachment> attachments;
    for (const Doc &doc : mail.docs)
      attachments.push_back({doc.name, doc.bytes});
    texts.push_back(
        Message("clerk@bank.example", mail.subject, "Tue, 01 Dec 2026 10:00:00 +0000", attachments));
  }
  return texts;
}

class FaultBench {
public:
  explicit FaultBench(const std::vector<Mail> &mails) : mails_(mails) {
    server = std::make_unique<DovecotServer>(MailTexts(mails));
    std::filesystem::create_directories(Dir("Pdf"));
    std::filesystem::create_directories(Dir("All"));
    base.Account(server->Port(), true);
    base.Rules({{"*.pdf", "", base.Target("Pdf"), 0}, {"", "", base.Target("All"), 0}});
  }

  ScratchBase base;
  std::unique_ptr<DovecotServer> server;

  // The UTF-8 path of a directory under the base.
  std::string Dir(const std::string &name) const { return mv::Win1251ToUtf8(base.Base()) + name; }
  void SetMailIni(const char *section, const char *key, int value) const {
    mv::IniFile(mv::MailIniPath(base.Base())).WriteInteger(section, key, value);
  }
  void PointAt(int port) const { SetMailIni("Pop3", "ServerPort", port); }

  // The check, as `prefix` says (e.g. "setpriv ... "), its output in files.
  CheckRun Check(const std::string &prefix = "") const { return RunCheck(base.Base(), "", prefix); }

  // The promises after anything; with `clean` also that everything is
  // filed and the mailbox is empty. A killed run ended no cycle: what it had
  // in Temp/ and Arh/ is cleared by the next one.
  void ExpectPromises(const std::string &when, bool clean, bool killed = false) const {
    SCOPED_TRACE(when);
    std::map<std::string, std::string> filed; // path -> bytes, in both rule directories
    for (const char *rule : {"Pdf", "All"})
      for (const auto &entry : std::filesystem::directory_iterator(Dir(rule)))
        if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0)
          filed[entry.path().string()] = ReadBytes(entry.path().string());

    const std::vector<std::string> stored = server->StoredMessages();
    std::string kept;
    for (const std::string &name : base.Files(base.Dirs.DeleteDir))
      kept += ReadBytes(mv::Win1251ToUtf8(base.Dirs.DeleteDir) + name);
    for (const Mail &mail : mails_) {
      const std::string subject = "Subject: " + mail.subject + "\r\n";
      bool onServer = false;
      for (const std::string &text : stored)
        onServer |= text.find(subject) != std::string::npos;
      bool allFiled = true;
      for (const Doc &doc : mail.docs) {
        int inItsDir = 0, elsewhere = 0;
        for (const auto &[path, bytes] : filed)
          if (bytes == doc.bytes)
            ++(path.rfind(Dir(doc.dir) + "/", 0) == 0 ? inItsDir : elsewhere);
        EXPECT_LE(inItsDir, 1) << doc.name << " of " << mail.subject << " filed twice";
        EXPECT_EQ(elsewhere, 0) << doc.name << " of " << mail.subject << " filed under another rule";
        allFiled &= inItsDir == 1;
      }
      EXPECT_TRUE(onServer || allFiled) << mail.subject << " left the server with a document unfiled";
      EXPECT_TRUE(onServer || kept.find(subject) != std::string::npos)
          << mail.subject << " left the server without a kept copy";
      if (clean) {
        EXPECT_TRUE(allFiled) << mail.subject;
        EXPECT_FALSE(onServer) << mail.subject;
      }
    }

    std::map<std::string, int> rows; // FDir (UTF-8) -> rows naming it
    {
      TdmMail data(base.Base());
      ProtocolTable &table = data.Protocol;
      for (table.First(); !table.Eof(); table.Next())
        ++rows[mv::Win1251ToUtf8(table.Current().FDir)];
    }
    for (const auto &[path, count] : rows)
      EXPECT_TRUE(filed.count(path)) << "a row names " << path << ", which is no filed file";
    // A run stopped between a move and its row leaves the file without one;
    // the next check writes it.
    for (const auto &[path, bytes] : filed)
      EXPECT_EQ(rows.count(path) ? rows.at(path) : 0, clean ? 1 : rows.count(path)) << "rows naming " << path;
    if (!killed) {
      EXPECT_TRUE(base.Files(base.Dirs.TempDir).empty());
      EXPECT_TRUE(base.Files(base.Dirs.ArhDir).empty());
    }
  }

private:
  std::vector<Mail> mails_;
};

} // namespace desktest
