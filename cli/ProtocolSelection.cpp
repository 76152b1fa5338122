/*
 * Turns a protocol command's arguments into a ProtocolSelection and applies it to a table. Each
 * argument starting with "--" is paired with the next one and parsed as an option, and the rest
 * are kept as positional arguments, whose count must match. Dates become day numbers through
 * ParseShortDate, and texts are converted from UTF-8 to Windows-1251. SelectRows sets the order
 * before applying the filter.
 */
#include "cli/ProtocolSelection.h"

#include "cli/Options.h"
#include "platform/CodePage.h"
#include "platform/DateTexts.h"
#include "records/ProtocolQuery.h"

#include <optional>
#include <stdexcept>

namespace mv::cli {
namespace {
// An absent option gives 0, and a text ParseShortDate rejects raises the error.
int Day(const CliOptions &options, const char *name) {
  if (!options.Has(name))
    return 0;
  const std::string text = options.Value(name);
  const std::optional<int> day = ParseShortDate(text);
  if (!day)
    throw std::runtime_error("'" + text + "' is not a valid date (DD.MM.YYYY)");
  return *day;
}
} // namespace

ProtocolSelection ParseProtocolSelection(const std::vector<std::string> &args, std::size_t positional) {
  std::vector<std::string> optionArgs;
  ProtocolSelection selection;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The following argument is taken as the value even when it starts with "--", so "--base
    // --name" makes "--name" the base.
    if (args[i].rfind("--", 0) == 0) {
      optionArgs.push_back(args[i]);
      if (i + 1 < args.size())
        optionArgs.push_back(args[++i]);
    } else {
      selection.Positional.push_back(args[i]);
    }
  }
  const CliOptions options(optionArgs, {"--base", "--name", "--from", "--to", "--order"});
  if (selection.Positional.size() != positional || !options.Has("--base"))
    throw std::runtime_error("wrong arguments");
  const std::string order = options.Value("--order", "date");
  if (order != "date" && order != "sender")
    throw std::runtime_error("--order must be date or sender");
  selection.BySender = order == "sender";
  selection.FromDay = Day(options, "--from");
  selection.ToDay = Day(options, "--to");
  selection.Name = Utf8ToWin1251(options.Value("--name"));
  selection.Base = Utf8ToWin1251(options.Value("--base"));
  if (selection.Base.back() != '/')
    selection.Base += '/';
  return selection;
}

void SelectRows(ProtocolTable &table, const ProtocolSelection &selection) {
  SelectProtocolOrder(table, selection.BySender ? ProtocolOrder::Sender : ProtocolOrder::DateTime);
  ApplyProtocolFilter(table, selection.Name, selection.FromDay, selection.ToDay);
}

} // namespace mv::cli
