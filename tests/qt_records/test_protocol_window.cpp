/*
 * Exercises the protocol window over a table filled by ProtocolFixture with four rows on three
 * days. Two of the file names differ only in letter case, and one name is Cyrillic. The tests
 * cover filtering by name and date range, ordering by date or sender through the radio buttons and
 * header clicks, and editing and inserting through the grid's model. They also cover deleting
 * behind a confirmation, printing to an OpenDocument file, and exporting CSV. The print test also
 * runs the headless command-line tool on the same table and compares its paragraphs with the
 * window's. Each test builds its own TfProtcl over data->Protocol, which SetUp leaves closed.
 */
#include "../qt_dialogs/QtTestSupport.h"
#include "../records/ProtocolFixture.h"
#include "RecordsSupport.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/PDateField.h"
#include "records/PNavigator.h"
#include "records/PProtcl.h"
#include "records/PProtocolDocument.h"
#include "records/PProtocolModel.h"
#include "records/ProtocolQuery.h"
#include "records/mData.h"
#include "settings/QtText.h"
#include "tests/support/Files.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {
const int kDay10 = 46032; // 10.01.2026

// Rows by date and time: report1.txt from b@ at 9:00 and Report1.txt from A@ at 10:00 on day 10,
// reports.zip from a@ on day 11, and the Cyrillic name from c@ on day 12.
struct ProtocolWindowTest : ProtocolFixture {
  // "Отчёт" in Windows-1251: Cyrillic names must survive to the document.
  const std::string cyrillicName = "\xce\xf2\xf7\xb8\xf2.xls";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProtocolFixture::SetUp());
    // Times are seconds since midnight: 9 * 3600 prints as 9:00:00.
    Add(kDay10, 9 * 3600, "report1.txt", "b@example.org");
    Add(kDay10, 10 * 3600, "Report1.txt", "A@example.org");
    Add(kDay10 + 1, 8 * 3600, "reports.zip", "a@example.org");
    Add(kDay10 + 2, 7 * 3600, cyrillicName, "c@example.org");
    data->Protocol.Close(); // the window opens it
  }
  void Add(int day, int seconds, const std::string &name, const std::string &from) {
    AddRow(day, seconds, name, from, "/files/in/", "monthly figures");
  }
  static std::vector<std::string> Printed(const QString &path) { return mvtest::OdtParagraphs(path); }
  // The grid's file-name column, top to bottom.
  static QStringList GridNames(TfProtcl &w) {
    QStringList names;
    // Column 4 of the model is the file name.
    for (int row = 0; row < w.DataSource1->rowCount(); ++row)
      names << w.DataSource1->index(row, 4).data().toString();
    return names;
  }
};
} // namespace

TEST_F(ProtocolWindowTest, FilterRangeSortAndTitleClicksDriveTheGrid) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  ASSERT_TRUE(data->Protocol.Active());
  EXPECT_TRUE(w.RadioButton1->isChecked());
  // The first picker starts empty, held as TfProtcl::kNoDate.
  EXPECT_EQ(TfProtcl::PickerDay(*w.dxDateEdit1), TfProtcl::kNoDate);
  EXPECT_EQ(w.DataSource1->headerData(2, Qt::Horizontal).toString(), mv::Ui("От кого"));
  EXPECT_EQ(w.DBGrid1->columnWidth(6), 500);

  // Date order is the default: both day-10 rows by time, then day 11, then day 12.
  const QString all = "report1.txt,Report1.txt,reports.zip," + mv::ToQt(cyrillicName);
  struct Step {
    std::function<void()> act;
    QString names;
    bool bySender;
  } steps[] = {
      {[&] { w.RadioButton2->click(); }, "Report1.txt,reports.zip,report1.txt," + mv::ToQt(cyrillicName),
       true},
      {[&] {
         // A range from day 10 to day 11 drops the day-12 row. With both days set, the refresh
         // shows date order while the sender radio stays checked.
         TfProtcl::SetPickerDay(*w.dxDateEdit1, kDay10);
         TfProtcl::SetPickerDay(*w.dxDateEdit2, kDay10 + 1);
         w.btnRefresh->click();
       },
       "report1.txt,Report1.txt,reports.zip", true},
      // A sort chosen afterwards keeps the days the fields show.
      {[&] { w.DBGrid1->horizontalHeader()->sectionClicked(2); }, "Report1.txt,reports.zip,report1.txt",
       true},
      {[&] {
         // With the end day cleared only the start bounds the range. The expected names show that
         // "report*" keeps report1.txt and reports.zip here, in sender order.
         w.Edit1->setText("report*");
         TfProtcl::SetPickerDay(*w.dxDateEdit2, TfProtcl::kNoDate);
         w.btnRefresh->click();
       },
       "reports.zip,report1.txt", true},
      {[&] { w.DBGrid1->horizontalHeader()->sectionClicked(0); }, "report1.txt,reports.zip", false},
      {[&] { w.DBGrid1->horizontalHeader()->sectionClicked(4); }, "report1.txt,reports.zip", false},
      {[&] {
         w.Edit1->clear();
         w.btnRefresh->click();
       },
       all, false},
  };
  int n = 0;
  for (const Step &step : steps) {
    // The step number appears in each failure message of the step.
    SCOPED_TRACE(++n);
    // A click on column 0 switches to date order and unchecks the sender radio. A later click on
    // the file-name column leaves both the order and the radio as they were.
    step.act();
    EXPECT_EQ(GridNames(w).join(','), step.names);
    EXPECT_EQ(w.RadioButton2->isChecked(), step.bySender);
  }
  mvtest::SaveShot(w, "protocol-window");
}

// Dates are typed as a clerk types them, the calendar opens at today, a
// word finds names that contain it in any letter case, and what is no date
// is said so.
TEST_F(ProtocolWindowTest, TypedDatesTheCalendarAndWordsFilterTheGrid) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  // The picker's button opens a calendar, found by its object name "calendar".
  w.dxDateEdit1->Button->click();
  auto *calendar = w.dxDateEdit1->findChild<QCalendarWidget *>("calendar");
  ASSERT_NE(calendar, nullptr);
  // With the field empty the calendar opens at today's date.
  EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
  emit calendar->clicked(QDate(2026, 1, 10));
  EXPECT_EQ(w.dxDateEdit1->Text->text(), "10.01.2026");
  // A short date with single digits and a two-digit year is read as 11.01.2026; the result
  // excludes the day-12 row.
  w.dxDateEdit2->Text->setText("11.1.26");
  w.btnRefresh->click();
  EXPECT_EQ(GridNames(w).join(','), "report1.txt,Report1.txt,reports.zip");
  w.RadioButton2->click();
  EXPECT_EQ(GridNames(w).join(','), "Report1.txt,reports.zip,report1.txt");

  // "Обновить" with both days shows them in date order, as before.
  for (const auto &[word, names] : std::vector<std::pair<QString, QString>>{
           {"*.TXT", "report1.txt,Report1.txt"}, {"EPORTS", "reports.zip"}}) {
    // The word matches in any letter case, with or without a wildcard: "*.TXT" finds both .txt
    // names and "EPORTS" finds reports.zip.
    w.Edit1->setText(word);
    w.btnRefresh->click();
    EXPECT_EQ(GridNames(w).join(','), names) << word.toStdString();
  }
  w.dxDateEdit1->Text->clear();
  // Upper-case Cyrillic, with Ё, finds the name written in lower case.
  w.Edit1->setText(mv::Ui("ОТЧЁТ"));
  w.btnRefresh->click();
  EXPECT_EQ(GridNames(w).join(','), mv::ToQt(cyrillicName));

  mvtest::ErrorRecorder errors;
  // 31 February is no date; only the start of the error text is fixed.
  w.dxDateEdit1->Text->setText("31.02.2026");
  w.btnRefresh->click();
  ASSERT_EQ(errors.texts.size(), 1);
  EXPECT_TRUE(errors.texts[0].startsWith(mv::Ui("Дата «31.02.2026» не распознана")))
      << errors.texts[0].toStdString();
}

TEST_F(ProtocolWindowTest, TheGridFollowsACloseAndReopenAndEditsWriteTheRow) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  ASSERT_EQ(w.DataSource1->rowCount(), 4);
  // The model follows the table: closing it empties the grid and reopening fills it again.
  data->Protocol.Close();
  EXPECT_EQ(w.DataSource1->rowCount(), 0);
  data->Protocol.Open();
  EXPECT_EQ(w.DataSource1->rowCount(), 4);

  mvtest::ErrorRecorder errors;
  // A comment typed into the grid is stored at once; a date that is no date is refused.
  EXPECT_TRUE(w.DataSource1->setData(w.DataSource1->index(1, 6), mv::Ui("проверено")));
  // Column 0 holds the date; the impossible date is refused with exactly one error shown.
  EXPECT_FALSE(w.DataSource1->setData(w.DataSource1->index(1, 0), "31.02.2026"));
  EXPECT_EQ(errors.texts.size(), 1);
  // A second TdmMail over the same directory reads the row back from storage rather than from the
  // window's table.
  TdmMail reread(dir.Win1251Path());
  reread.Protocol.SetIndexName("T1ByFName");
  reread.Protocol.MoveTo(1);
  EXPECT_EQ(reread.Protocol.FieldText("FComment"), mv::FromQt(mv::Ui("проверено")));
  // The date kept its value because the bad one was refused.
  EXPECT_EQ(reread.Protocol.FieldText("FDate"), "10.01.2026");
}

TEST_F(ProtocolWindowTest, DeletingAsksFirstAndOnlyOkDeletes) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  // The first pass answers Cancel and must leave four rows; the second answers Ok and must leave
  // three.
  for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
    QString asked;
    mvtest::WhenModal([&](QWidget *modal) {
      auto *box = qobject_cast<QMessageBox *>(modal);
      ASSERT_NE(box, nullptr);
      asked = box->text();
      box->button(answer)->click();
    });
    w.DBNavigator1->Click(TDBNavigator::nbDelete);
    EXPECT_EQ(asked, mv::Ui("Удалить запись?"));
    EXPECT_EQ(w.DataSource1->rowCount(), answer == QMessageBox::Ok ? 3 : 4);
  }
}

// The document read back: the title, four paragraphs per row in the order
// on screen, the separator; the same from the headless tool.
TEST_F(ProtocolWindowTest, PrintWritesTheDocumentAndTheToolWritesTheSame) {
  // PrintClick writes into Temp/, which must exist beforehand.
  ASSERT_TRUE(mv::ForceDirectories(dir.Win1251Path() + "Temp/"));
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  // Sender order with "report*" leaves two rows, reports.zip from a@ and then report1.txt from b@,
  // the order the expected paragraphs follow.
  w.RadioButton2->click();
  w.Edit1->setText("report*");
  w.btnRefresh->click();

  // The recorder takes the place of the desktop opener for its lifetime and restores the previous
  // one when destroyed, so nothing is launched.
  mvtest::OpenRecorder opener;
  const std::string path = w.PrintClick();
  EXPECT_EQ(path, dir.Win1251Path() + "Temp/Protocol.odt");
  EXPECT_EQ(opener.opened, std::vector<std::string>{path});
  EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1); // the walk ends on the last row
  const std::string title = mv::Win1251ToUtf8(mv::kProtocolTitle);
  const std::string separator(47, '_');
  // Three heading paragraphs come first: an empty one, the title, and another empty one. Each row
  // then gives its number, date, time and sender joined by four blanks, its name and folder, and a
  // line of 47 underscores; hours have no leading zero.
  const std::vector<std::string> expected = {"",
                                             title,
                                             "",
                                             "1.",
                                             "11.01.2026    8:00:00    a@example.org",
                                             "reports.zip    /files/in/",
                                             separator,
                                             "2.",
                                             "10.01.2026    9:00:00    b@example.org",
                                             "report1.txt    /files/in/",
                                             separator};
  EXPECT_EQ(Printed(QString::fromStdString(path)), expected);
  const QByteArray xml = mvtest::OdtEntry(QString::fromStdString(path), "content.xml");
  // On failure the message shows the first 2000 bytes of content.xml.
  EXPECT_TRUE(xml.contains("fo:font-weight=\"bold\"")) << xml.left(2000).constData();
  EXPECT_TRUE(xml.contains("fo:font-size=\"10pt\""));
  EXPECT_TRUE(xml.contains("fo:font-family=\"" + mv::ProtocolFontFamily().toUtf8() + "\""))
      << mv::ProtocolFontFamily().toStdString();
  // The logo stands in the header of every page; the package is whole.
  const QByteArray styles = mvtest::OdtEntry(QString::fromStdString(path), "styles.xml");
  // A frame inside the page header puts the logo on every page; the image itself must decode to
  // 125 by 64 pixels.
  EXPECT_TRUE(styles.contains("<style:header><text:p><draw:frame")) << styles.constData();
  EXPECT_TRUE(styles.contains("xlink:href=\"Pictures/logo.png\""));
  EXPECT_EQ(QImage::fromData(mvtest::OdtEntry(QString::fromStdString(path), "Pictures/logo.png")).size(),
            QSize(125, 64));
  EXPECT_TRUE(mvtest::OdtEntry(QString::fromStdString(path), "META-INF/manifest.xml").contains("styles.xml"));
  QProcess check;
  // unzip -tq tests every entry of the archive; exit code 0 means the package reads whole.
  check.start("unzip", {"-tq", QString::fromStdString(path)});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData();

  // A second print does not overwrite the first, which may still be open.
  EXPECT_EQ(w.PrintClick(), dir.Win1251Path() + "Temp/C1_Protocol.odt");

  // Where nothing opens the document, the user learns where it lies.
  {
    // With an opener that fails, the single error must contain the path of the written file.
    mvtest::OpenRecorder failing(false);
    mvtest::ErrorRecorder errors;
    const std::string third = w.PrintClick();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains(mv::ToQt(third))) << errors.texts[0].toStdString();
  }

  // The headless tool, same filter and order, on the same table.
  data->Protocol.Close();
  const QString out = QString::fromStdString(mv::ToDiskPath(dir.Win1251Path() + "cli.odt"));
  QProcess cli;
  // MV_BINARY_DIR is set at build time. The name filter and sender order repeat the window's
  // settings, so the expected paragraphs are the same.
  cli.start(QStringLiteral(MV_BINARY_DIR "/bin/mailvornex-cli"),
            {"protocol-print", "--base", QString::fromStdString(mv::ToDiskPath(dir.Win1251Path())), out,
             "--name", "report*", "--order", "sender"});
  ASSERT_TRUE(cli.waitForFinished(60000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
  EXPECT_EQ(Printed(out), expected);

  // With a date range and a Cyrillic name, and on a directory without a table yet.
  struct Run {
    std::string base;
    QStringList extra;
    std::vector<std::string> rows;
  } runs[] = {
      {dir.Win1251Path(),
       {"--from", "12.01.2026", "--to", "12.01.2026"},
       {"1.", "12.01.2026    7:00:00    c@example.org", mv::Win1251ToUtf8(cyrillicName) + "    /files/in/",
        separator}},
      {dir.Win1251Path() + "fresh/", {}, {}},
  };
  for (const Run &run : runs) {
    QProcess tool;
    QStringList args{"protocol-print", "--base", QString::fromStdString(mv::ToDiskPath(run.base)), out};
    tool.start(QStringLiteral(MV_BINARY_DIR "/bin/mailvornex-cli"), args + run.extra);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    // Every document starts with the same three heading paragraphs before any rows.
    std::vector<std::string> want = {"", title, ""};
    want.insert(want.end(), run.rows.begin(), run.rows.end());
    EXPECT_EQ(Printed(out), want);
  }
  // Printing from a directory without a table leaves a table file there.
  EXPECT_TRUE(mv::FileExists(dir.Win1251Path() + "fresh/Protocol/Protocol.db"));
}

// A row inserted from the navigator stands last, unstored, until it is
// posted; a post without the required fields is refused and keeps it open.
TEST_F(ProtocolWindowTest, InsertedRowsAreTypedIntoTheGridAndPosted) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  mvtest::ErrorRecorder errors;
  // Inserting appends a fifth row, index 4, before anything is stored.
  w.DBNavigator1->Click(TDBNavigator::nbInsert);
  ASSERT_EQ(w.DataSource1->rowCount(), 5);
  const int row = 4;
  for (const auto &[column, text] : std::vector<std::pair<int, QString>>{{0, "13.01.2026"}, {1, "11:30"}})
    EXPECT_TRUE(w.DataSource1->setData(w.DataSource1->index(row, column), text));
  // Date and time alone are not enough: posting is refused with a message naming FName, and the
  // row stays in insert mode.
  w.DBNavigator1->Click(TDBNavigator::nbPost);
  EXPECT_EQ(errors.texts, QStringList{"Field 'FName' must have a value."});
  EXPECT_TRUE(w.DataSource1->setData(w.DataSource1->index(row, 4), "typed.pdf"));
  w.DBNavigator1->Click(TDBNavigator::nbPost);
  // After FName is set the post succeeds and the table is back in Browse state.
  EXPECT_EQ(data->Protocol.GetState(), ProtocolTable::State::Browse);
  EXPECT_EQ(GridNames(w).last(), "typed.pdf");
  // A time typed as hours and minutes is shown with seconds added.
  EXPECT_EQ(w.DataSource1->index(4, 1).data().toString(), "11:30:00");
  EXPECT_EQ(w.DataSource1->rowCount(), 5);
}

// The audit trail's columns wait hidden until the header's menu shows them,
// and the visible rows go out as CSV in the grid's order and filter.
TEST_F(ProtocolWindowTest, AuditColumnsAreChosenInTheHeaderMenuAndRowsExportAsCsv) {
  TfProtcl w(nullptr, data->Protocol, dir.Win1251Path() + "Temp/");
  w.show();
  // Column 7 is the size, one of the audit columns that start hidden.
  const int sizeColumn = 7;
  EXPECT_TRUE(w.DBGrid1->isColumnHidden(sizeColumn));
  EXPECT_FALSE(w.DBGrid1->isColumnHidden(0));
  // The header menu has one checkable action for each model column, in column order.
  QMenu *menu = w.ColumnMenu();
  ASSERT_EQ(menu->actions().size(), w.DataSource1->columnCount());
  EXPECT_EQ(menu->actions()[sizeColumn]->text(), mv::Ui("Размер"));
  menu->actions()[sizeColumn]->setChecked(true);
  EXPECT_FALSE(w.DBGrid1->isColumnHidden(sizeColumn));
  // The size column can be shown but not edited.
  EXPECT_FALSE(w.DataSource1->flags(w.DataSource1->index(0, sizeColumn)) & Qt::ItemIsEditable);

  w.Edit1->setText(QStringLiteral("report*"));
  w.btnRefresh->click();
  const std::string csv = dir.Utf8Path() + "protocol.csv";
  // ExportTo takes the Win1251 path; the file is read back through the UTF-8 path of the same
  // scratch directory.
  w.ExportTo(dir.Win1251Path() + "protocol.csv");
  const std::string text = mvtest::ReadBytes(csv);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF\xD0\x94\xD0\xB0\xD1\x82\xD0\xB0;", 0), 0u) << text; // BOM, "Дата;"
  // One header line plus one line per record, so RecordCount counts only the rows the name filter
  // keeps.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + data->Protocol.RecordCount()) << text;
  EXPECT_NE(text.find("reports.zip"), std::string::npos);
  EXPECT_EQ(text.find(mv::Win1251ToUtf8(cyrillicName)), std::string::npos); // filtered out
}
