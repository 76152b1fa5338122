/*
 * Tests the window that edits the attachment-saving rules in FilePath.ini. Each rule is a file
 * mask, an address and a directory, stored in section FilePath as keys Fn, An and Pn numbered from
 * 1, with their count in section Count under CNT. The fixture writes rules straight to the file,
 * opens the list window over a shared rule dialog, and drives that dialog through WhenModal.
 * WhenModal must be armed before the button that opens the dialog is clicked, because the dialog
 * blocks in its own event loop. Tests then read the file back to check order, renumbering,
 * refusals and failed saves.
 */
#include "QtTestSupport.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "settings/BrowseFolder.h"
#include "settings/NstrPath.h"
#include "settings/PFrmPath.h"
#include "settings/QtText.h"
#include "settings/Translations.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using mv::IniFile;
using mv::Ui;

namespace {
// ruleDialog is created once and handed to each list window, so its mode and edit texts carry over
// from one open to the next within a test.
struct RulesFixture : ::testing::Test {
  mvtest::ScratchDir dir;
  TFrmPath ruleDialog{nullptr};
  IniFile Ini() const { return IniFile(dir.Win1251Path() + "FilePath.ini"); }

  // Rule i goes to keys numbered i + 1, so the second rule becomes F2, A2 and P2. CNT then holds
  // the number of rules.
  void StoreRules(const std::vector<std::array<std::string, 3>> &rules) {
    IniFile ini = Ini();
    for (size_t i = 0; i < rules.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      ini.WriteString("FilePath", "F" + n, rules[i][0]);
      ini.WriteString("FilePath", "A" + n, rules[i][1]);
      ini.WriteString("FilePath", "P" + n, rules[i][2]);
    }
    // Without this count no rule is read, as the test with only F1 shows.
    ini.WriteInteger("Count", "CNT", static_cast<int>(rules.size()));
  }
  // Returns the three column texts of row i. i must name an existing row, or topLevelItem gives
  // null.
  static QStringList Row(const TNastrPath &w, int i) {
    const QTreeWidgetItem *row = w.ListView1->topLevelItem(i);
    return {row->text(0), row->text(1), row->text(2)};
  }
  // The current row is the one Change, Delete, Up and Down act on.
  static void Select(TNastrPath &w, int i) { w.ListView1->setCurrentItem(w.ListView1->topLevelItem(i)); }
  // Accepts the rule dialog after setting its three texts (mask, address, directory).
  void AcceptRuleWith(const QString &mask, const QString &address, const QString &directory) {
    // The click that opens the dialog does not return until btnOk closes it, so this must be armed
    // first.
    mvtest::WhenModal([=](QWidget *modal) {
      auto *d = qobject_cast<TFrmPath *>(modal);
      ASSERT_NE(d, nullptr);
      d->Edit1->setText(mask);
      // Edit3 takes the address and Edit2 the directory, not in numeric order.
      d->Edit3->setText(address);
      d->Edit2->setText(directory);
      d->btnOk->click();
    });
  }
};
} // namespace

TEST_F(RulesFixture, OpeningLoadsTheRulesInOrderWithTheColumnLayout) {
  // The second rule has an empty mask and address and still loads as a row.
  StoreRules({{"*.xls", "*@bank.test", "/data/bank"}, {"", "", "/data/all"}});
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  EXPECT_EQ(window.windowTitle(), Ui("  Настройка  сохранения вложений"));
  window.show();
  ASSERT_EQ(window.ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(Row(window, 0), (QStringList{"*.xls", "*@bank.test", "/data/bank"}));
  EXPECT_EQ(Row(window, 1), (QStringList{"", "", "/data/all"}));
  EXPECT_EQ(window.ListView1->headerItem()->text(0), Ui(" Маска файла"));
  EXPECT_EQ(window.ListView1->headerItem()->text(1), Ui(" Электронный адрес"));
  EXPECT_EQ(window.ListView1->headerItem()->text(2), Ui(" Директория"));
  // At least the design's widths, and wide enough for every title.
  const int widths[] = {130, 130, 500};
  for (int column = 0; column < 3; ++column) {
    EXPECT_GE(window.ListView1->columnWidth(column), widths[column]);
    // sectionSizeHint is the width the header title needs, so no title is cut off.
    EXPECT_GE(window.ListView1->columnWidth(column), window.ListView1->header()->sectionSizeHint(column));
  }
  window.close();
}

TEST_F(RulesFixture, WithoutACountSectionTheListStaysEmpty) {
  // A rule key with no CNT gives zero rules, so F1 alone is ignored.
  Ini().WriteString("FilePath", "F1", "*.doc");
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 0);
  window.close();
}

TEST_F(RulesFixture, ACountThatIsNotANumberIsShownAndLeavesTheListEmpty) {
  StoreRules({{"*.doc", "", "/x"}});
  // Overwriting CNT after StoreRules leaves the rule keys in place but makes the count unreadable.
  Ini().WriteString("Count", "CNT", "two");
  mvtest::ErrorRecorder errors;
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  // The conversion error is shown once through the error presenter, and loading stops with no
  // rows.
  EXPECT_EQ(errors.texts, QStringList{"'two' is not a valid integer value."});
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 0);
  window.close();
}

TEST_F(RulesFixture, SavingAnEmptyListLeavesOnlyACountOfZero) {
  StoreRules({{"*.doc", "", "/x"}});
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  Select(window, 0);
  window.btnDelete->click();
  window.btnOk->click();
  EXPECT_FALSE(window.isVisible());
  // Saving zero rules removes the FilePath section entirely instead of leaving old keys, and CNT
  // records 0.
  EXPECT_FALSE(Ini().SectionExists("FilePath"));
  EXPECT_EQ(Ini().ReadString("Count", "CNT", ""), "0");
}

TEST_F(RulesFixture, DeletingTheMiddleRuleRenumbersWithoutAGap) {
  // Deleting b rewrites the rules from 1, so c moves from F3 to F2 and no key numbered 3 remains.
  StoreRules({{"a", "1", "/a"}, {"b", "2", "/b"}, {"c", "3", "/c"}});
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  Select(window, 1);
  window.btnDelete->click();
  window.btnOk->click();
  IniFile ini = Ini();
  EXPECT_EQ(ini.ReadSection("FilePath"), (std::vector<std::string>{"F1", "A1", "P1", "F2", "A2", "P2"}));
  EXPECT_EQ(ini.ReadString("FilePath", "F2", ""), "c");
  EXPECT_EQ(ini.ReadString("FilePath", "P2", ""), "/c");
  EXPECT_EQ(ini.ReadString("Count", "CNT", ""), "2");
}

// "Добавить" right after "Изменить" starts from empty fields, not from a
// copy of the changed rule; "Выше" and "Ниже" set the order the rules are
// tried in, which is the order saved.
TEST_F(RulesFixture, AddStartsEmptyAndRulesMoveUpAndDown) {
  StoreRules({{"*.xls", "a@b", "/old"}, {"*.pdf", "", "/pdf"}});
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  Select(window, 0);
  // Armed to change only the directory of the selected first rule.
  AcceptRuleWith("*.xls", "a@b", Ui("/новый"));
  window.btnChange->click();
  // The shared dialog records which button opened it.
  EXPECT_EQ(ruleDialog.mode, TFrmPath::Mode::Change);
  EXPECT_EQ(Row(window, 0), (QStringList{"*.xls", "a@b", Ui("/новый")}));

  QStringList proposed;
  mvtest::WhenModal([&](QWidget *modal) {
    auto *d = qobject_cast<TFrmPath *>(modal);
    ASSERT_NE(d, nullptr);
    proposed = {d->Edit1->text(), d->Edit3->text(), d->Edit2->text()};
    // Focus starts on the mask field.
    EXPECT_TRUE(d->Edit1->hasFocus());
    d->Edit2->setText("/all");
    d->btnOk->click();
  });
  window.btnAdd->click();
  EXPECT_EQ(ruleDialog.mode, TFrmPath::Mode::Add);
  // All three fields start empty, even though the previous open left the changed rule's texts in
  // them.
  EXPECT_EQ(proposed, (QStringList{"", "", ""}));
  ASSERT_EQ(window.ListView1->topLevelItemCount(), 3);

  // After the add the order is xls, pdf, all. Two Up clicks on row 2 give all, xls, pdf, and the
  // third, at the top, changes nothing. The moved row stays current.
  Select(window, 2);
  window.btnUp->click();
  window.btnUp->click();
  window.btnUp->click(); // already first: stays
  EXPECT_EQ(Row(window, 0), (QStringList{"", "", "/all"}));
  EXPECT_EQ(window.ListView1->currentItem(), window.ListView1->topLevelItem(0));
  Select(window, 1);
  // Down on row 1 (xls) swaps it with pdf, giving all, pdf, xls. The second Down, at the bottom,
  // changes nothing, and the save writes this order as P1 to P3.
  window.btnDown->click();
  window.btnDown->click(); // already last: stays
  window.btnOk->click();
  EXPECT_EQ(Ini().ReadString("FilePath", "P1", ""), "/all");
  EXPECT_EQ(Ini().ReadString("FilePath", "P2", ""), "/pdf");
  // FromQt turns the Qt string into the form the ini value is compared in.
  EXPECT_EQ(Ini().ReadString("FilePath", "P3", ""), mv::FromQt(Ui("/новый")));
  EXPECT_EQ(Ini().ReadString("Count", "CNT", ""), "3");
}

TEST_F(RulesFixture, ChangeAndDeleteWithoutASelectionDoNothingAndCancelWritesNothing) {
  StoreRules({{"a", "", "/a"}});
  const auto before = Ini().ReadSection("FilePath");
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  // Both the selection and the current item are cleared, since either could be what Change and
  // Delete read.
  window.ListView1->clearSelection();
  window.ListView1->setCurrentItem(nullptr);
  window.btnDelete->click();
  window.btnChange->click(); // would block on the rule dialog if it opened
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 1);

  AcceptRuleWith("b", "", "/b");
  window.btnAdd->click();
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 2);
  // Cancel drops the added rule, so the file keeps its keys and a count of 1.
  window.btnCancel->click();
  EXPECT_EQ(Ini().ReadSection("FilePath"), before);
  EXPECT_EQ(Ini().ReadString("Count", "CNT", ""), "1");
}

TEST_F(RulesFixture, CancellingTheRuleDialogLeavesTheListAsItWas) {
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  // Cancelling after typing must not add a row.
  mvtest::WhenModal([](QWidget *modal) {
    auto *d = qobject_cast<TFrmPath *>(modal);
    ASSERT_NE(d, nullptr);
    d->Edit1->setText("x");
    d->btnCancel->click();
  });
  window.btnAdd->click();
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 0);
  window.close();
}

TEST_F(RulesFixture, ALineBreakInAnyFieldIsRefusedAndTheRuleDialogStaysOpen) {
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  // Each case puts a line break in a different field. The third shows why: written as is, it would
  // start a new [Count] line in the file.
  const QStringList typed[] = {
      {"*.pdf\n", "", "/pdf"}, {"*", "a@b\r", "/pdf"}, {"*", "", "/pdf\n[Count]\nCNT=9"}};
  for (const QStringList &texts : typed) {
    // A new recorder for each case, so each case sees only its own error.
    mvtest::ErrorRecorder errors;
    bool stayedOpen = false;
    mvtest::WhenModal([&](QWidget *modal) {
      auto *d = qobject_cast<TFrmPath *>(modal);
      ASSERT_NE(d, nullptr);
      d->Edit1->setText(texts[0]);
      d->Edit3->setText(texts[1]);
      d->Edit2->setText(texts[2]);
      d->btnOk->click();
      // Read right after OK, because the refusal leaves the dialog open. Cancel then closes it so
      // btnAdd returns.
      stayedOpen = d->isVisible();
      d->btnCancel->click();
    });
    window.btnAdd->click();
    EXPECT_EQ(errors.texts, QStringList{QString::fromStdString(mv::ErrorDisplayText(mv::kLineBreakRefused))});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(window.ListView1->topLevelItemCount(), 0);
  }
  window.close();
}

TEST_F(RulesFixture, AFailedSaveIsShownAndTheWindowStaysOpen) {
  TNastrPath window(nullptr, dir.Win1251Path(), ruleDialog);
  window.show();
  AcceptRuleWith("*.pdf", "", "/pdf");
  window.btnAdd->click();
  // A directory at the ini file's path makes the write fail.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.Utf8Path() + "FilePath.ini")));
  mvtest::ErrorRecorder errors;
  window.btnOk->click();
  ASSERT_EQ(errors.texts.size(), 1);
  // The message starts with the write failure text, and the rest names the path.
  EXPECT_TRUE(errors.texts[0].startsWith("Unable to write to ")) << errors.texts[0].toStdString();
  // After the failure the window and its one row remain.
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.ListView1->topLevelItemCount(), 1);
  window.close();
}

// The browser speaks Russian and opens where the rule points, or at home
// when that folder does not exist.
TEST_F(RulesFixture, TheFolderBrowserStartsAtTheRulesFolderOrAtHome) {
  // Loads Qt's own translations so the file dialog's buttons are in Russian.
  ASSERT_TRUE(mv::LoadQtTranslations());
  mvtest::ScratchDir chosen;
  // A folder that does not exist, so the browser must fall back to the home folder.
  ruleDialog.Edit2->setText("/somewhere/else");
  const QString target = QDir::cleanPath(QString::fromStdString(chosen.Utf8Path()));
  QString startedAt, cancelText;
  mvtest::WhenModal([&](QWidget *modal) {
    auto *browser = qobject_cast<QFileDialog *>(modal);
    ASSERT_NE(browser, nullptr);
    startedAt = browser->directory().absolutePath();
    EXPECT_EQ(browser->fileMode(), QFileDialog::Directory);
    if (auto *buttons = browser->findChild<QDialogButtonBox *>())
      cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
    // Nothing is typed for the user: choosing takes the folder shown. The
    // folder is entered as by a double click; setting the name box instead
    // would race its focus, which a visible dialog's box may hold.
    const auto *nameBox = browser->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(nameBox, nullptr);
    EXPECT_EQ(nameBox->text(), "");
    browser->setDirectory(target);
    static_cast<QDialog *>(browser)->accept(); // QFileDialog::accept, reached through the base
  });
  ruleDialog.BrowseClick();
  // On the first open the missing folder led to home, and accepting put the chosen folder into
  // Edit2.
  EXPECT_EQ(startedAt, QDir::homePath());
  EXPECT_EQ(cancelText, mv::Ui("Отмена"));
  EXPECT_EQ(ruleDialog.Edit2->text(), target);

  // The second open starts from Edit2, now the chosen folder. Closing the dialog counts as a
  // cancel.
  mvtest::WhenModal([&](QWidget *modal) {
    startedAt = qobject_cast<QFileDialog *>(modal)->directory().absolutePath();
    modal->close();
  });
  ruleDialog.BrowseClick();
  EXPECT_EQ(startedAt, target);
  EXPECT_EQ(ruleDialog.Edit2->text(), target); // cancelled: left as it was
}
