#pragma once
// The main window as the courier's observer: status texts, rows, progress and
// the message view go into the window's controls.
#include "desk/CourierObserver.h"

class TfrmMain;

class TDeskView : public mv::CourierObserver {
public:
  explicit TDeskView(TfrmMain &window) : w_(window) {}

  void ShowStatus(const std::string &text) override;
  std::string StatusText() const override;
  void ShowBusy(bool busy) override;
  void ShowConnected(bool connected) override;
  void ShowFileStatus(int messageCount, int mailboxKB) override;
  void ShowEmptyMailbox() override;
  void ClearMessageRows() override;
  void AddMessageRow(const mv::MessageRow &row) override;
  void SetRowMark(int row, mv::RowMark mark) override;
  void ShowProgress(int percent) override;
  void ShowMessageView(const mv::MessageViewContents &contents) override;
  void ClearMessageView() override;
  void ShowTextPart(const std::string &utf8) override;
  void ShowAttachmentPanel() override;
  void ProcessMessages() override;
  void FileRouted(const std::string &targetPath) override;
  bool StopRequested() const override;
  bool FileOnlyNewMail(int messageCount) override;

  // A mailbox of at most this many messages is filed whole at its first
  // visit without a question: the question is for an old, full mailbox.
  static constexpr int kAskOnlyNewAbove = 20;

private:
  void ClearLabels();
  void ShowBody(const mv::MessageViewContents &contents);

  TfrmMain &w_;
};

// The picture of a row of the message list: its number in the window's
// image list, kept under kRowIconRole.
inline constexpr int kRowIconRole = 0x0101; // Qt::UserRole + 1
constexpr int RowImage(mv::RowMark mark) {
  switch (mark) {
  case mv::RowMark::MarkedAll:
    return 5;
  case mv::RowMark::Marked:
    return 10;
  case mv::RowMark::Listed:
    break;
  }
  return 2;
}
