// msg-view FILE: the text the main window's view shows for a message file,
// as UTF-8 (the decoded text part; for an HTML body, the text of the HTML).
// A kept copy can so be read in a terminal.
#include "cli/Command.h"
#include "desk/MessageView.h"
#include "mime/IdMessage.h"
#include "platform/CodePage.h"

#include <iostream>

namespace {
int RunMsgView(const std::vector<std::string> &args) {
  if (args.size() != 1) {
    std::cerr << "usage: mailvornex-cli msg-view FILE\n";
    return 2;
  }
  TIdMessage message;
  message.ReadFromFile(mv::Utf8ToWin1251(args[0]));
  const std::string text = mv::PlainViewText(mv::ViewOf(message, false));
  std::cout << text;
  if (!text.empty() && text.back() != '\n')
    std::cout << '\n';
  return 0;
}

CliCommand cmd{"msg-view", "msg-view FILE",
               "Print the text the message view shows for a message file (UTF-8)", &RunMsgView};
} // namespace
