// The protocol at a scale of years: a table of N rows (default 1,000,000),
// then what the protocol window does to it (open in date order, sort by
// sender, a name filter, a date range), routing one file into it, and the
// audit trail's export and check. Prints the seconds of each step.
#include "config/RoutingRules.h"
#include "config/WorkingDirs.h"
#include "desk/Router.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/ProtocolAudit.h"
#include "records/ProtocolQuery.h"
#include "records/mData.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
double Seconds(const std::chrono::steady_clock::time_point &since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs one step, prints its label padded to 44 columns with the seconds to three decimals, and
// returns the seconds so a caller can derive a per-item figure, as the routing step does below.
template <typename Step> double Time(const char *what, Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  const double seconds = Seconds(start);
  std::printf("%-44s %9.3f s\n", what, seconds);
  return seconds;
}
} // namespace

int main(int argc, char **argv) {
  // The first argument is the directory (default /tmp/mv-protocol-scale) and the second the row
  // count; atoi gives 0 rows for a text that is not a number.
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  // The trailing '/' lets every later path be built by plain concatenation, such as base +
  // "Filed/".
  const std::string base = mv::FromDiskPath(std::string(argc > 1 ? argv[1] : "/tmp/mv-protocol-scale") + "/");
  mv::ForceDirectories(base);
  const mv::WorkingDirs dirs = mv::WorkingDirs::Under(base);
  dirs.Create();
  {
    TdmMail data(base);
    ProtocolTable &table = data.Protocol;
    table.Close();
    Time("write the rows (one transaction)", [&] {
      table.BeginWrite();
      ProtocolRecord r;
      for (int i = 0; i < rows; ++i) {
        // The day advances every 300 rows: row 600 gets day 40002, and 1,000,000 rows span 3,334
        // days, while 37-second steps spread the times over the day.
        r.FDate = 40000 + i / 300; // about ten years of 300 files a day
        r.FTime = (i * 37) % 86400;
        // Names repeat every 5,000 rows, and two rows in three end in .pdf: row 12 is
        // "document12.xls", row 13 "document13.pdf".
        r.FName = "document" + std::to_string(i % 5000) + (i % 3 ? ".pdf" : ".xls");
        r.FDir = base + "Filed/" + r.FName;
        // 400 senders recur, odd rows under @Bank.example and even rows under @corp.example.
        r.FFrom = "sender" + std::to_string(i % 400) + (i % 2 ? "@Bank.example" : "@corp.example");
        r.FTema = "Subject " + std::to_string(i);
        r.FComment = r.FName + " comment";
        table.AppendRecord(r);
      }
      table.Commit();
    });
  }
  TdmMail data(base);
  ProtocolTable &table = data.Protocol;
  // The table is closed here so the timed Open starts from a closed table.
  table.Close();
  std::printf("%d rows\n", rows);
  Time("open in date order (the window opens)", [&] { table.Open(); });
  Time("sort by sender", [&] { mv::SelectProtocolOrder(table, mv::ProtocolOrder::Sender); });
  // The same name filter is timed under sender order here and under date order at the next step,
  // so the two can be compared.
  Time("name filter \"document12*\" (by sender)",
       [&] { mv::ApplyProtocolFilter(table, "document12*", 0, 0); });
  mv::SelectProtocolOrder(table, mv::ProtocolOrder::DateTime);
  Time("name filter \"document12*\" (by date)", [&] { mv::ApplyProtocolFilter(table, "document12*", 0, 0); });
  Time("word filter \"ment12\" (by date)", [&] { mv::ApplyProtocolFilter(table, "ment12", 0, 0); });
  // Days 41000 to 41030 are rows 300,000 to 309,299, which is 31 days of 300 rows each, or 9,300
  // rows at the default size.
  Time("date range of a month", [&] { mv::ApplyProtocolFilter(table, "", 41000, 41030); });
  // An empty name with days 0 and 0 is what the command line passes when no filter option is
  // given.
  mv::ApplyProtocolFilter(table, "", 0, 0);

  // One rule sends every *.pdf from any sender into base/Filed/.
  mv::WriteRoutingRules(base, {{"*.pdf", "", base + "Filed/", 0}});
  mv::Router router(dirs, table);
  TIdMessage message;
  message.From.SetText("clerk@corp.example");
  message.Date = 46000.5;
  router.BeginMessage(message);
  const int files = 200;
  const double routing = Time("route 200 new files", [&] {
    for (int i = 0; i < files; ++i) {
      const std::string staged = dirs.TempDir + "new" + std::to_string(i) + ".pdf";
      std::ofstream(mv::ToDiskPath(staged)) << "document " << i;
      router.RouteFile(staged);
    }
  });
  // The per-file figure is the total seconds divided by the 200 files, in milliseconds: 0.5 s
  // gives 2.5 ms.
  std::printf("%-44s %9.3f ms\n", "  per file", routing / files * 1000);
  Time("export every row as CSV", [&] {
    std::ofstream(mv::ToDiskPath(base + "protocol.csv"), std::ios::binary) << mv::ProtocolCsv(table);
  });
  Time("verify every row's file", [&] { mv::VerifyProtocolFiles(table); });
  return 0;
}
