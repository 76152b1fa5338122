/*
 * Adds TLS over the socket channel using OpenSSL. ConnectTo connects the socket and, in implicit
 * mode, starts TLS at once; otherwise the channel stays plain until StartTLS. StartTLS builds the
 * session over a non-blocking custom BIO on the socket, runs the handshake with its own waits that
 * serve the pump, and then judges the certificate, where a pinned fingerprint overrules the chain
 * check. Receive decrypts one record at a time into FPlain and hands it out in pieces; end, error
 * and TLS failure are kept as flags until Receive reports them. Without a session, every method
 * falls back to the plain socket. Because the pump may close the connection during any wait,
 * FSession is checked again after each one.
 */
#include "net/IdIOHandlerTLS.h"

#include "net/IdAntiFreeze.h"
#include "net/IdExceptions.h"
#include "net/IdStack.h"
#include "net/IdTLSFingerprint.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
// The largest TLS record: one decrypting read never yields more.
constexpr std::size_t kRecordSize = 16384;
// What one read from the socket may take, several records' worth.
constexpr std::size_t kReadAheadSize = 65536;

int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
          .count());
}

// What is left of a limit (IdTimeoutInfinite stays so).
int Remaining(int limit, std::chrono::steady_clock::time_point since) {
  // For example, a limit of 5000 with 1200 ms gone leaves 3800; past the limit the result stays at
  // 0 instead of going negative.
  return limit == IdTimeoutInfinite ? limit : std::max(0, limit - ElapsedMs(since));
}

// The session's bytes go through the socket without blocking (the waits are
// ours, so the pump keeps running) and without SIGPIPE on a dead peer.
int SocketOf(BIO *bio) {
  // The BIO's data pointer holds the socket descriptor as an integer, stored by StartTLS; it
  // points to no memory.
  return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int BioWrite(BIO *bio, const char *data, int length) {
  // The retry flags are cleared first so that only this call's outcome sets them.
  BIO_clear_retry_flags(bio);
  ssize_t rc;
  do
    rc = send(SocketOf(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  while (rc < 0 && errno == EINTR);
  // Would-block becomes a retry flag, which SSL_get_error reports as SSL_ERROR_WANT_WRITE so the
  // caller waits and calls again; other failures return -1 with errno kept for the
  // SSL_ERROR_SYSCALL path.
  if (rc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    BIO_set_retry_write(bio);
  return static_cast<int>(rc);
}

int BioRead(BIO *bio, char *data, int length) {
  BIO_clear_retry_flags(bio);
  ssize_t rc;
  do
    rc = recv(SocketOf(bio), data, static_cast<std::size_t>(length), MSG_DONTWAIT);
  while (rc < 0 && errno == EINTR);
  // Would-block here turns into SSL_ERROR_WANT_READ; a recv of 0 (peer closed) returns 0 and sets
  // no retry flag.
  if (rc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    BIO_set_retry_read(bio);
  return static_cast<int>(rc);
}

long BioCtrl(BIO *, int command, long, void *) {
  // Writes go straight to the socket with nothing buffered, so a flush succeeds at once; every
  // other control request gets 0.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD *SocketBioMethod() {
  // The method table is built once, on first use, and shared by every session.
  static BIO_METHOD *const method = [] {
    BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "mailvornex socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    return m;
  }();
  return method;
}

// The chain is checked during the handshake but judged after it, so that a
// pinned fingerprint can overrule it; the first failure is what the user sees.
int RecordVerifyFailure(int ok, X509_STORE_CTX *store) {
  if (!ok) {
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *first = static_cast<int *>(SSL_get_app_data(ssl));
    if (*first == X509_V_OK)
      *first = X509_STORE_CTX_get_error(store);
  }
  // Returning 1 lets the handshake go on whatever the chain check says; only the first failing
  // error code is stored, in the int that the session's app data points to.
  return 1;
}

bool IsIPAddress(const std::string &host) {
  // 16 bytes holds an IPv6 address, the larger of the two forms.
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string OpenSSLReason(unsigned long error) {
  const char *reason = ERR_reason_error_string(error);
  return reason ? reason : "error " + std::to_string(ERR_GET_REASON(error));
}

// What went wrong in a handshake that did not finish, in the user's words.
std::string HandshakeProblem(int sslError) {
  const unsigned long error = ERR_peek_last_error();
  const int reason = ERR_GET_REASON(error);
  // A system-level error, an empty error queue, or an unexpected EOF are all reported as the
  // server having closed the connection.
  if (sslError == SSL_ERROR_SYSCALL || error == 0 || reason == SSL_R_UNEXPECTED_EOF_WHILE_READING)
    return mv::Utf8ToWin1251("сервер закрыл соединение");
  switch (reason) {
  case SSL_R_UNSUPPORTED_PROTOCOL:
  case SSL_R_NO_PROTOCOLS_AVAILABLE:
  case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
  case SSL_R_VERSION_TOO_LOW:
    return mv::Utf8ToWin1251(
        "сервер предлагает только устаревшие версии протокола (нужен TLS 1.2 или новее)");
  case SSL_R_WRONG_VERSION_NUMBER:
  case SSL_R_PACKET_LENGTH_TOO_LONG:
    return mv::Utf8ToWin1251("сервер отвечает не по протоколу TLS");
  default:
    return mv::Utf8ToWin1251("ошибка протокола TLS (") + OpenSSLReason(error) + ")";
  }
}
} // namespace

std::string TLSCertificateErrorText(int verifyResult, const std::string &host,
                                    const std::string &fingerprint) {
  std::string problem;
  // Issuer and chain codes share one message, expired and not-yet-valid get their own, and a name
  // mismatch names the host; anything else carries OpenSSL's verify text. The SHA-256 fingerprint
  // is appended in every case.
  switch (verifyResult) {
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
  case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
  case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
  case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
  case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    problem = mv::Utf8ToWin1251("сертификат выдан неизвестным издателем");
    break;
  case X509_V_ERR_CERT_HAS_EXPIRED:
    problem = mv::Utf8ToWin1251("срок действия сертификата истёк");
    break;
  case X509_V_ERR_CERT_NOT_YET_VALID:
    problem = mv::Utf8ToWin1251("срок действия сертификата ещё не начался");
    break;
  case X509_V_ERR_HOSTNAME_MISMATCH:
  case X509_V_ERR_IP_ADDRESS_MISMATCH:
    problem = mv::Utf8ToWin1251("сертификат выдан не на имя ") + host;
    break;
  default:
    problem = mv::Utf8ToWin1251("ошибка проверки сертификата (") +
              X509_verify_cert_error_string(static_cast<long>(verifyResult)) + ")";
  }
  return mv::Utf8ToWin1251("Сертификат сервера ") + host + mv::Utf8ToWin1251(" не принят: ") + problem +
         mv::Utf8ToWin1251(". Отпечаток SHA-256 сертификата сервера: ") + fingerprint;
}

std::string TLSFingerprintMismatchText(const std::string &host, const std::string &fingerprint) {
  return mv::Utf8ToWin1251("Сертификат сервера ") + host +
         mv::Utf8ToWin1251(
             " не принят: его отпечаток не совпадает с заданным в настройках. Отпечаток SHA-256 "
             "сертификата сервера: ") +
         fingerprint;
}

// Owns the context and the session; SSL_free also frees the BIO handed over by SSL_set_bio. It
// cannot be copied, so the pair is never freed twice.
struct TIdIOHandlerTLS::TSession {
  SSL_CTX *Context = nullptr;
  SSL *Ssl = nullptr;
  // Its address is given to SSL as app data, so the TSession must not move; it lives behind a
  // unique_ptr whose move into FSession keeps that address.
  int FirstVerifyFailure = X509_V_OK;
  TSession() = default;
  TSession(const TSession &) = delete;
  TSession &operator=(const TSession &) = delete;
  ~TSession() {
    SSL_free(Ssl);
    SSL_CTX_free(Context);
  }
};

TIdIOHandlerTLS::TIdIOHandlerTLS() = default;

TIdIOHandlerTLS::~TIdIOHandlerTLS() {
  Close();
}

void TIdIOHandlerTLS::Close() {
  if (FSession) {
    // The farewell is one try without waiting: the socket closes right after.
    if (IsOpen() && SSL_is_init_finished(FSession->Ssl))
      SSL_shutdown(FSession->Ssl);
    // Errors left by the shutdown are dropped so that a later ERR_peek_last_error does not pick
    // them up.
    ERR_clear_error();
    FSession.reset();
  }
  // The buffered plaintext and the end and error flags are reset, so a reopened channel starts
  // empty.
  FPlain.clear();
  FPlainStart = 0;
  FPeerClosed = false;
  FReadError = 0;
  FTLSFailure.clear();
  TIdIOHandlerSocket::Close();
}

void TIdIOHandlerTLS::ConnectTo(const std::string &host, int port, int timeout) {
  FHost = host;
  FPeerFingerprint.clear();
  // A handshake never waits without a limit: a peer that accepts and stays
  // silent must not hold the courier.
  FHandshakeTimeout = timeout > 0 ? timeout : DefaultConnectTimeout;
  // The caller's timeout, not the handshake limit, goes to the socket connect, so -1 or 0 still
  // selects the pump-based default there.
  TIdIOHandlerSocket::ConnectTo(host, port, timeout);
  if (Options.Mode == TIdTLSOptions::tlsImplicit)
    StartTLS();
}

void TIdIOHandlerTLS::StartTLS() {
  // A second call while a session exists does nothing.
  if (FSession)
    return;
  if (!IsOpen())
    throw EIdClosedSocket();
  // Any throw below, including from Handshake and CheckCertificate, clears the OpenSSL errors and
  // closes the whole connection, socket included, before it is rethrown.
  try {
    TIdSha256 pinned;
    // An empty fingerprint means no pin; a malformed one is rejected before any byte is sent.
    if (!Options.Fingerprint.empty() && !ParseFingerprint(Options.Fingerprint, pinned))
      throw EIdTLSError(
          mv::Utf8ToWin1251("Отпечаток сертификата в настройках задан неверно (нужны 64 шестнадцатеричные "
                            "цифры): ") +
          Options.Fingerprint);
    auto session = std::make_unique<TSession>();
    session->Context = SSL_CTX_new(TLS_client_method());
    if (!session->Context)
      FailHandshake(OpenSSLReason(ERR_peek_last_error()));
    // A server that offers only older versions fails the handshake with the protocol-version
    // message from HandshakeProblem.
    SSL_CTX_set_min_proto_version(session->Context, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(session->Context);
    // The system's default CA paths are loaded first; the configured file is added on top of them.
    if (!Options.CAFile.empty() &&
        SSL_CTX_load_verify_locations(session->Context, mv::ToDiskPath(Options.CAFile).c_str(), nullptr) != 1)
      throw EIdTLSError(mv::Utf8ToWin1251("Не удалось прочитать файл сертификатов ") + Options.CAFile);
    session->Ssl = SSL_new(session->Context);
    if (!session->Ssl)
      FailHandshake(OpenSSLReason(ERR_peek_last_error()));
    SSL *ssl = session->Ssl;
    // Each read from the socket takes whatever has arrived, several records
    // at once, not a record's header and then its body. Safe because a wait
    // always asks the session for a record before it polls the socket.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_default_read_buffer_len(ssl, kReadAheadSize);
    SSL_set_app_data(ssl, &session->FirstVerifyFailure);
    // With SSL_VERIFY_NONE the handshake finishes even when the chain fails; the callback only
    // records the failure, and CheckCertificate judges it.
    SSL_set_verify(ssl, SSL_VERIFY_NONE, RecordVerifyFailure);
    // An IP literal is checked against the certificate's IP entries and sends no SNI; a name gets
    // both the hostname check and SNI.
    if (IsIPAddress(FHost)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), FHost.c_str());
    } else {
      SSL_set1_host(ssl, FHost.c_str());
      SSL_set_tlsext_host_name(ssl, FHost.c_str());
    }
    BIO *bio = BIO_new(SocketBioMethod());
    // The BIO only borrows the descriptor; the socket is closed by TIdIOHandlerSocket::Close.
    BIO_set_data(bio, reinterpret_cast<void *>(static_cast<std::intptr_t>(Binding()->Handle())));
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl, bio, bio);
    // FSession is set before Handshake because Handshake works through it, and the Close in the
    // catch block then frees it.
    FSession = std::move(session);
    Handshake();
    CheckCertificate();
  } catch (...) {
    ERR_clear_error();
    Close();
    throw;
  }
}

void TIdIOHandlerTLS::Handshake() {
  // The limit covers the whole handshake, not each step: with 120000 ms and 100 s already used,
  // the last wait gets 20000 ms.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    ERR_clear_error();
    const int rc = SSL_connect(FSession->Ssl);
    if (rc == 1)
      return;
    const int error = SSL_get_error(FSession->Ssl, rc);
    const int left = Remaining(FHandshakeTimeout, start);
    bool ready;
    // FHandshakeTimeout is always positive, so left is never infinite here; once it reaches 0,
    // ready is false and the handshake fails as timed out.
    if (error == SSL_ERROR_WANT_READ)
      ready = left > 0 && TIdIOHandlerSocket::WaitReadable(left);
    else if (error == SSL_ERROR_WANT_WRITE)
      ready = left > 0 && WaitWritable(left);
    else
      FailHandshake(HandshakeProblem(error));
    if (!FSession) // the pump ran a command that closed this connection
      throw EIdClosedSocket();
    if (!ready)
      FailHandshake(mv::Utf8ToWin1251("сервер не ответил вовремя"));
  }
}

void TIdIOHandlerTLS::CheckCertificate() {
  // get1 returns a counted reference, which is released right after the digest is taken.
  X509 *certificate = SSL_get1_peer_certificate(FSession->Ssl);
  if (!certificate)
    FailHandshake(mv::Utf8ToWin1251("сервер не предъявил сертификат"));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool digested = X509_digest(certificate, EVP_sha256(), digest, &length) == 1;
  X509_free(certificate);
  if (!digested)
    FailHandshake(OpenSSLReason(ERR_peek_last_error()));
  FPeerFingerprint = FormatFingerprint(digest, length);
  TIdSha256 pinned;
  // When a pin parses, only the digest match decides: chain and name failures are ignored. An
  // empty pin fails to parse and falls through to the chain result.
  if (ParseFingerprint(Options.Fingerprint, pinned)) {
    if (length != pinned.size() || !std::equal(pinned.begin(), pinned.end(), digest))
      throw EIdTLSError(TLSFingerprintMismatchText(FHost, FPeerFingerprint));
    return;
  }
  // The first failure the callback recorded is reported; the session's own verify result is
  // consulted only when the callback recorded none.
  int failure = FSession->FirstVerifyFailure;
  if (failure == X509_V_OK)
    failure = static_cast<int>(SSL_get_verify_result(FSession->Ssl));
  if (failure != X509_V_OK)
    throw EIdTLSError(TLSCertificateErrorText(failure, FHost, FPeerFingerprint));
}

// Always throws, so callers can go on after it as if the failed pointer were never null.
void TIdIOHandlerTLS::FailHandshake(const std::string &detail) {
  throw EIdTLSError(mv::Utf8ToWin1251("Не удалось установить защищённое соединение с сервером ") + FHost +
                    ": " + detail);
}

bool TIdIOHandlerTLS::WaitWritable(int milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  TIdAntiFreezeBase *antiFreeze = AntiFreeze;
  const bool pump = TIdAntiFreezeBase::ShouldUse(antiFreeze);
  // Without a pump there are no slices, and one poll covers the whole limit.
  const int idle = pump ? antiFreeze->IdleTimeOut : IdTimeoutInfinite;
  for (;;) {
    const int left = Remaining(milliseconds, start);
    int wait = left;
    // With the pump in use the poll is cut into idle slices: idle 100 with 350 ms left waits 100,
    // pumps, and loops.
    if (pump)
      wait = left == IdTimeoutInfinite ? idle : std::min(left, idle);
    pollfd entry{Binding()->Handle(), POLLOUT, 0};
    const int rc = poll(&entry, 1, wait == IdTimeoutInfinite ? -1 : wait);
    TIdAntiFreezeBase::PumpIfDue(antiFreeze, false);
    // A failed poll is left to the next write to report.
    if (rc != 0 && !(rc < 0 && errno == EINTR))
      return true;
    // With an infinite limit the loop runs until the socket is writable.
    if (milliseconds != IdTimeoutInfinite && Remaining(milliseconds, start) == 0)
      return false;
  }
}

bool TIdIOHandlerTLS::ReadRecord() {
  // The buffer is sized for one full record and shrunk to the count read; callers only read when
  // the buffer is used up, since any leftover is overwritten.
  FPlain.resize(kRecordSize);
  FPlainStart = 0;
  std::size_t count = 0;
  ERR_clear_error();
  // With errno zeroed first, a zero errno after SSL_ERROR_SYSCALL marks a bare EOF rather than a
  // socket error.
  errno = 0;
  const int rc = SSL_read_ex(FSession->Ssl, FPlain.data(), FPlain.size(), &count);
  const int savedErrno = errno;
  // True means the state changed (data, end, error or failure) and waiting can stop; false means
  // the socket must be waited on first.
  if (rc == 1) {
    FPlain.resize(count);
    return true;
  }
  FPlain.clear();
  switch (SSL_get_error(FSession->Ssl, rc)) {
  case SSL_ERROR_WANT_READ:
    return false;
  case SSL_ERROR_WANT_WRITE:
    // A read that needs to write waits without limit for the socket to take bytes, then reports
    // nothing read so the caller loops.
    WaitWritable(IdTimeoutInfinite);
    return false;
  case SSL_ERROR_ZERO_RETURN:
    FPeerClosed = true;
    return true;
  case SSL_ERROR_SYSCALL:
    if (savedErrno != 0)
      FReadError = TIdStack::TranslateErrno(savedErrno);
    else
      FPeerClosed = true;
    return true;
  default: {
    // Many servers close without the TLS farewell: that is an ordinary end.
    const unsigned long error = ERR_peek_last_error();
    if (ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
      FPeerClosed = true;
    else
      FTLSFailure = mv::Utf8ToWin1251("Ошибка защищённого соединения: ") + OpenSSLReason(error);
    return true;
  }
  }
}

bool TIdIOHandlerTLS::WaitReadable(int milliseconds) {
  if (!FSession)
    return TIdIOHandlerSocket::WaitReadable(milliseconds);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (!FSession) // closed by a command the pump ran; Receive reports it
      return true;
    // Pending data or any stored condition ends the wait, so Receive can deliver or report it.
    if (FPlainStart < FPlain.size() || FPeerClosed || FReadError != 0 || !FTLSFailure.empty())
      return true;
    // A readable socket may hold only part of a record, or a record with no
    // data for us (a session ticket): then the wait goes on.
    if (ReadRecord())
      continue;
    // Waits on the socket with what is left of the limit (1000 with 300 used gives 700), then
    // loops to try the record again.
    if (!TIdIOHandlerSocket::WaitReadable(Remaining(milliseconds, start)))
      return false;
  }
}

int TIdIOHandlerTLS::Receive(void *buffer, int length) {
  if (!FSession)
    return TIdIOHandlerSocket::Receive(buffer, length);
  // Buffered data comes first, so bytes received before a close are delivered; then a TLS failure
  // is thrown, then a socket error returned; otherwise 0 means the peer closed.
  WaitReadable(IdTimeoutInfinite);
  if (!FSession)
    throw EIdClosedSocket();
  if (FPlainStart < FPlain.size()) {
    // With 10 bytes buffered, FPlainStart at 4 and length 3, it copies 3 and FPlainStart becomes
    // 7.
    const std::size_t count = std::min(FPlain.size() - FPlainStart, static_cast<std::size_t>(length));
    std::memcpy(buffer, FPlain.data() + FPlainStart, count);
    FPlainStart += count;
    return static_cast<int>(count);
  }
  if (!FTLSFailure.empty())
    throw EIdTLSError(FTLSFailure);
  if (FReadError != 0) {
    FLastError = FReadError;
    // The error is cleared once reported, while FPeerClosed stays, so later calls keep returning
    // 0.
    FReadError = 0;
    return Id_SOCKET_ERROR;
  }
  return 0;
}

int TIdIOHandlerTLS::ReceiveNow(void *buffer, int length) {
  if (!FSession)
    return TIdIOHandlerSocket::ReceiveNow(buffer, length);
  // Only decrypted bytes count as at hand; records still on the socket are not decrypted here, so
  // the caller falls back to WaitReadable.
  return FPlainStart < FPlain.size() ? Receive(buffer, length) : Id_WOULD_BLOCK;
}

int TIdIOHandlerTLS::Send(const void *buffer, int length) {
  if (!FSession)
    return TIdIOHandlerSocket::Send(buffer, length);
  for (;;) {
    if (!FSession) // closed by a command the pump ran while we waited
      throw EIdClosedSocket();
    std::size_t count = 0;
    ERR_clear_error();
    errno = 0;
    // After a want-read or want-write the same buffer and length are passed again, as OpenSSL
    // requires; by default a successful write takes the whole buffer.
    const int rc = SSL_write_ex(FSession->Ssl, buffer, static_cast<std::size_t>(length), &count);
    const int savedErrno = errno;
    if (rc == 1)
      return static_cast<int>(count);
    switch (SSL_get_error(FSession->Ssl, rc)) {
    case SSL_ERROR_WANT_WRITE:
      // Each want-write wait gets the full WriteTimeout; when it runs out, the error is ETIMEDOUT,
      // as on the plain socket path.
      if (!WaitWritable(WriteTimeout)) {
        FLastError = TIdStack::TranslateErrno(ETIMEDOUT);
        return Id_SOCKET_ERROR;
      }
      break;
    case SSL_ERROR_WANT_READ:
      // A write that needs a read waits without limit on the raw socket, then retries.
      TIdIOHandlerSocket::WaitReadable(IdTimeoutInfinite);
      break;
    case SSL_ERROR_ZERO_RETURN:
      // A closed session gives 0, the base meaning for "the peer closed".
      return 0;
    case SSL_ERROR_SYSCALL:
      if (savedErrno == 0)
        return 0;
      FLastError = TIdStack::TranslateErrno(savedErrno);
      return Id_SOCKET_ERROR;
    default:
      throw EIdTLSError(mv::Utf8ToWin1251("Ошибка защищённого соединения: ") +
                        OpenSSLReason(ERR_peek_last_error()));
    }
  }
}

int TIdIOHandlerTLS::LastError() const {
  // While a session exists, this is the number set by the TLS Receive and Send paths.
  return FSession ? FLastError : TIdIOHandlerSocket::LastError();
}
