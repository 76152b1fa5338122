#pragma once
// What a person is told when talking to a mail server failed. The exception
// texts stay as they are (callers compare them, the headless tools print
// them in their logs); the error box and the console of the check show this
// instead: Russian, naming the server, quoting the server's own reply where
// there is one, and saying what to do.
#include <exception>
#include <string>

namespace mv {
struct ServerAddress {
  std::string Host;
  int Port = 0;
};

// Windows-1251. A failure that does not come from the network (a file that
// cannot be written, a damaged message) keeps its own text.
std::string ServerErrorText(const std::exception &error, const ServerAddress &server);
} // namespace mv
