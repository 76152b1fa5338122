/*
 * Checks the two stored-message viewers, TSend_Msg for sent copies and TDel_Msg for messages
 * deleted from the server, both used through their base TStoredViewer. ViewerTest::SetUp writes
 * three sample copies into Kept/, one of them damaged, and creates Attach/Temp_Att/ for attachment
 * files. The tests cover listing, showing a message and its attachments, deleting behind a
 * confirmation, and opening attachments through a recorded file opener.
 */
#include "../qt_dialogs/QtTestSupport.h"
#include "../records/StoredSamples.h"
#include "RecordsSupport.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/PDel_Msg.h"
#include "records/PSend_Ms.h"
#include "settings/QtText.h"
#include "tests/support/Files.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>
#include <memory>

namespace {
struct ViewerTest : ::testing::Test {
  mvtest::ScratchDir dir;
  std::string kept, attach, tempAtt;
  void SetUp() override {
    kept = dir.Win1251Path() + "Kept/";
    attach = dir.Win1251Path() + "Attach/";
    tempAtt = attach + "Temp_Att/";
    ASSERT_TRUE(mv::ForceDirectories(kept) && mv::ForceDirectories(tempAtt));
    Write(kept + "a.eml", samples::kWithAttachment);
    Write(kept + "b.eml", samples::kDamaged);
    Write(kept + "c.eml", samples::kPlain);
  }
  static void Write(const std::string &path, const std::string &bytes) {
    mvtest::WriteBytes(mv::ToDiskPath(path), bytes);
  }
  // The row whose message file is the given path, or -1 when the viewer does not list it.
  static int RowOf(TStoredViewer &v, const std::string &path) {
    for (int row = 0; row < v.lvMessages->topLevelItemCount(); ++row)
      if (v.PathOf(row) == path)
        return row;
    return -1;
  }
  static void Select(TStoredViewer &v, int row) {
    v.lvMessages->setCurrentItem(v.lvMessages->topLevelItem(row));
  }
};
} // namespace

// Both viewers list the good copies; only the sent-messages viewer tells
// about the damaged one, once.
TEST_F(ViewerTest, ListingShowingAndDeletingWithADamagedCopyAmongGoodOnes) {
  // The same checks run on both viewers from the same three files; the damaged copy is left out of
  // both lists.
  for (const bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "sent" : "deleted");
    mvtest::ErrorRecorder errors;
    std::unique_ptr<TStoredViewer> v;
    if (sent)
      v = std::make_unique<TSend_Msg>(nullptr, kept, attach, tempAtt);
    else
      v = std::make_unique<TDel_Msg>(nullptr, kept, attach, tempAtt);
    v->show();
    // Only the sent-messages viewer reports the damaged copy, with exactly one error.
    EXPECT_EQ(errors.texts, sent ? QStringList{"Unrecognized UUE encoding scheme."} : QStringList{});
    ASSERT_EQ(v->lvMessages->topLevelItemCount(), 2);
    EXPECT_EQ(v->windowTitle(), sent ? mv::Ui("  Отправленные сообщения")
                                     : mv::Ui(" Автоматически удаленные с сервера сообщения"));
    // The last row is selected and shown.
    EXPECT_TRUE(v->lvMessages->topLevelItem(1)->isSelected());

    const int withAttachment = RowOf(*v, kept + "a.eml"), plain = RowOf(*v, kept + "c.eml");
    ASSERT_GE(withAttachment, 0);
    ASSERT_GE(plain, 0);
    QTreeWidgetItem *row = v->lvMessages->topLevelItem(withAttachment);
    // Column 1 holds the recipients in the sent viewer and the sender in the deleted one.
    EXPECT_EQ(row->text(1), sent ? "r1@example.org, r2@example.org" : "sender@example.org");
    EXPECT_EQ(row->text(2), "10.01.2026");
    Select(*v, withAttachment);
    EXPECT_EQ(v->Memo1->toPlainText(), "second text");
    ASSERT_EQ(v->lvAttachments->topLevelItemCount(), 1);
    EXPECT_EQ(v->lvAttachments->topLevelItem(0)->text(0), mv::ToQt(samples::kAttachmentName));
    if (sent)
      mvtest::SaveShot(*v, "sent-viewer");
    else
      mvtest::SaveShot(*v, "deleted-viewer");
    Select(*v, plain);
    EXPECT_EQ(v->Memo1->toPlainText(), "plain line 1\nplain line 2");
    EXPECT_EQ(v->lvAttachments->topLevelItemCount(), 0);

    // Deleting asks first: "Отмена" keeps the copy, "Удалить" removes it,
    // and the other row goes on showing its own message.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
      QString asked;
      mvtest::WhenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(answer)->click();
      });
      v->btnDelete->click();
      EXPECT_TRUE(asked.contains(mv::Ui("Удалить сохраненную копию")));
      // The delete acts on the selected plain message, which survives the No answer and is gone
      // after Yes.
      EXPECT_EQ(mv::FileExists(kept + "c.eml"), answer == QMessageBox::No);
    }
    // After the deletion no message is shown until another row is selected.
    EXPECT_TRUE(v->Memo1->toPlainText().isEmpty());
    ASSERT_EQ(v->lvMessages->topLevelItemCount(), 1);
    Select(*v, 0);
    EXPECT_EQ(v->Memo1->toPlainText(), "second text");
    // The deleted file is written again so the second viewer starts from the same three files.
    Write(kept + "c.eml", samples::kPlain);
  }
}

TEST_F(ViewerTest, OpeningAnAttachmentWritesItOutOnceAndHandsItToTheDesktop) {
  // A leftover file in Temp_Att/ must be gone once the viewer is shown and a message selected.
  Write(tempAtt + "stale.tmp", "old");
  TSend_Msg v(nullptr, kept, attach, tempAtt);
  mvtest::ErrorRecorder errors;
  v.show();
  mvtest::OpenRecorder opener;
  Select(v, RowOf(v, kept + "a.eml"));
  // With a message selected but no attachment entry current, OpenAttachment returns an empty path.
  EXPECT_EQ(v.OpenAttachment(), std::string()); // no entry selected: nothing opens
  EXPECT_FALSE(mv::FileExists(tempAtt + "stale.tmp"));

  const std::string target = attach + samples::kAttachmentName;
  // The attachment is opened twice; between the two opens its file is overwritten. The second open
  // must hand over the same path without writing it again.
  for (int time = 0; time < 2; ++time) {
    v.lvAttachments->setCurrentItem(v.lvAttachments->topLevelItem(0));
    emit v.lvAttachments->itemDoubleClicked(v.lvAttachments->topLevelItem(0), 0);
    if (time == 0)
      Write(target, "kept by the user");
  }
  EXPECT_EQ(opener.opened, (std::vector<std::string>{target, target}));
  EXPECT_EQ(mvtest::ReadBytes(mv::ToDiskPath(target)), "kept by the user");
  // Opening attachments added no error; the only one is the damaged copy's at listing.
  EXPECT_EQ(errors.texts.size(), 1); // the damaged copy at listing, nothing more

  // No application for the file: the user is told so.
  mvtest::OpenRecorder none(false);
  // A second recorder that fails is stacked over the first; OpenAttachment then reports that no
  // program opens the file.
  v.OpenAttachment();
  ASSERT_EQ(errors.texts.size(), 2);
  EXPECT_TRUE(errors.texts[1].startsWith(mv::Ui("Не найдена программа, которая открывает файл")));
}
