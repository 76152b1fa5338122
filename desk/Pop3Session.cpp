/*
 * Adapts a TIdPOP3 client to MailboxSession. Open copies the settings onto the client, turning the
 * seconds of the time limits into milliseconds, builds the names and connects. Both fetches hand
 * one POP3 command to the spool, and only the header fetch raises on "-ERR".
 */
#include "desk/Pop3Session.h"

#include "desk/MessageFetch.h"

namespace mv {

void Pop3Session::Open(const MailSettings &settings) {
  pop3_.Host = settings.PopHost;
  pop3_.Port = settings.PopPort;
  pop3_.Username = settings.PopUser;
  pop3_.Password = settings.PopPassword;
  pop3_.TLS = settings.PopTLS;
  pop3_.ReadTimeout = settings.PopReadTimeout * 1000;
  pop3_.ConnectTimeout = settings.PopConnectTimeout * 1000;
  stateKey_ = "pop3://" + settings.PopUser + "@" + settings.PopHost;
  name_ = stateKey_ + ":" + std::to_string(settings.PopPort);
  pop3_.Connect();
}

void Pop3Session::FetchHeaders(int number, MessageSpool &spool) {
  spool.Fetch(pop3_, "TOP " + std::to_string(number) + " 0", true);
}

bool Pop3Session::FetchMessage(int number, MessageSpool &spool) {
  return spool.Fetch(pop3_, "RETR " + std::to_string(number), false);
}

} // namespace mv
