// protocol-print --base DIR OUT.odt [--name MASK] [--from DD.MM.YYYY --to DD.MM.YYYY] [--order date|sender]
// mailvornex-cli protocol-print hands its arguments to this program.
// The protocol window's printed document without a window, for a monthly
// report from cron: the same filter ("Обновить"), order and document code.
// As in the window, a date range shows its days in date order.
#include "cli/Command.h"
#include "cli/Options.h"
#include "cli/ProtocolSelection.h"
#include "cli/print/ProtocolPrintUsage.h"
#include "platform/CodePage.h"
#include "records/PProtocolDocument.h"
#include "records/ProtocolQuery.h"
#include "records/mData.h"

#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {
int RunProtocolPrint(const std::vector<std::string> &args) {
  mv::cli::ProtocolSelection selection;
  try {
    selection = mv::cli::ParseProtocolSelection(args, 1);
  } catch (const std::exception &e) {
    std::cerr << e.what() << "\nusage: mailvornex-cli " << mv::cli::kProtocolPrintUsage << "\n";
    return 2;
  }
  TdmMail data(selection.Base); // creates Protocol/Protocol.db when it is missing
  if (!data.StartupError().empty())
    throw std::runtime_error(mv::Win1251ToUtf8(data.StartupError()));
  ProtocolTable &table = data.Protocol;
  mv::cli::SelectRows(table, selection);
  const std::vector<std::string> lines = mv::ProtocolReportLines(table);

  // Fonts and the picture need a GUI application; cron has no display.
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    if (!std::getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mailvornex-cli";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  mv::WriteProtocolDocument(lines, mv::Utf8ToWin1251(selection.Positional.front()));
  std::cout << table.RecordCount() << " rows\n";
  return 0;
}

CliCommand cmd{"protocol-print", mv::cli::kProtocolPrintUsage, mv::cli::kProtocolPrintSummary,
               &RunProtocolPrint};
} // namespace
