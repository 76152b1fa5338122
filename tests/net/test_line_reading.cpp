// Line reading, exact reads and writes of the connection over a scripted
// channel: length limits, CR handling, chunking, buffered writes, failures.
#include "FakeChannel.h"
#include "net/IdExceptions.h"
#include "net/IdIOHandlerStream.h"
#include "net/IdTCPClient.h"
#include "platform/IdStream.h"
#include "tests/support/ExpectError.h"

#include <gtest/gtest.h>

using mvtest::ExpectError;

namespace {
using Connected = ConnectedOver<FakeChannel>;

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}
} // namespace

// Only a CR right before the LF is stripped, so "abc\r\r\n" keeps one CR. A bare LF also ends a
// line, which makes "\n\n" give an empty line.
TEST(ReadLine, StripsOnlyTheCarriageReturnNextToTheLineFeed) {
  Connected c({"abc\r\r\nabc\n\nlast\r\n"});
  EXPECT_EQ(c.client.ReadLine(), "abc\r");
  EXPECT_EQ(c.client.ReadLine(), "abc");
  EXPECT_EQ(c.client.ReadLine(), "");
  EXPECT_EQ(c.client.ReadLine(), "last");
}

// The line is 16384 bytes. Ending in LF it is read whole, but the same bytes ending in CR LF count
// 16385, because the CR counts toward the limit, and the read fails.
TEST(ReadLine, LimitCountsTheCarriageReturn) {
  const std::string full = Repeat('x', 16384);
  Connected c({full + "\n" + full + "\r\n"});
  EXPECT_EQ(c.client.ReadLine(), full);
  ExpectError<EIdReadLnMaxLineLengthExceeded>([&] { c.client.ReadLine(); }, "Max line length exceeded.");
  // The long line stays buffered and the connection open.
  EXPECT_EQ(c.client.InputBuffer().Size(), full.size() + 2);
  EXPECT_TRUE(c.client.IsConnected());
}

TEST(ReadLine, OverlongLineWithoutLineFeedFailsBeforeReadingMore) {
  // 16385 bytes with no LF already exceed the limit, so the read fails after the first receive and
  // the second chunk is never fetched.
  Connected c({Repeat('y', 16385), "never read\n"});
  EXPECT_THROW(c.client.ReadLine(), EIdReadLnMaxLineLengthExceeded);
  EXPECT_EQ(c.channel.Receives, 1);
}

TEST(ReadLine, SplitModeReturnsTheFirstMaximumBytes) {
  Connected c({"abcdefgh\n"});
  // In split mode a longer line comes back in pieces of MaxLineLength bytes, and ReadLnSplit
  // reports whether the last line was cut.
  c.client.MaxLineLength = 3;
  c.client.MaxLineAction = maSplit;
  EXPECT_EQ(c.client.ReadLine(), "abc");
  EXPECT_TRUE(c.client.ReadLnSplit());
  EXPECT_EQ(c.client.ReadLine(), "def");
  c.client.MaxLineLength = 0; // no limit
  // With the limit lifted, the rest, "gh", comes back whole and ReadLnSplit turns false.
  EXPECT_EQ(c.client.ReadLine(), "gh");
  EXPECT_FALSE(c.client.ReadLnSplit());
}

// Each byte is its own receive with a one-byte buffer, so the CR of "two" and its LF arrive apart.
// The reader must still join them and strip the CR.
TEST(ReadLine, LinesCutAcrossTinyReceivesComeOutWhole) {
  std::deque<std::string> bytes;
  for (char ch : std::string("one\r\ntwo\r")) // the CR of "two" arrives alone
    bytes.push_back(std::string(1, ch));
  bytes.push_back("\nthree\n");
  Connected c(bytes);
  c.client.RecvBufferSize = 1;
  EXPECT_EQ(c.client.ReadLine(), "one");
  EXPECT_EQ(c.client.ReadLine(), "two");
  EXPECT_EQ(c.client.ReadLine(), "three");
}

TEST(ReadLine, PeerClosingMidLineKeepsThePartialBytes) {
  Connected c({"complete\npart"});
  EXPECT_EQ(c.client.ReadLine(), "complete");
  EXPECT_THROW(c.client.ReadLine(), EIdConnClosedGracefully);
  // The unfinished "part" stays in the input buffer after the close is raised.
  EXPECT_EQ(std::string(c.client.InputBuffer().Data(), c.client.InputBuffer().Size()), "part");
  EXPECT_FALSE(c.client.IsConnected());
}

TEST(ReadLine, ManySmallLinesCompactTheBufferOnlyAfterThirtyTwoKilobytes) {
  std::string data;
  for (int i = 0; i < 10000; ++i)
    data += "line " + std::to_string(i) + "\r\n";
  Connected c({data});
  // The whole script arrives in one receive, so only the reads move the consumed offset.
  c.client.RecvBufferSize = static_cast<int>(data.size());
  std::size_t highestOffset = 0;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(c.client.ReadLine(), "line " + std::to_string(i));
    highestOffset = std::max(highestOffset, c.client.InputBuffer().ConsumedOffset());
  }
  EXPECT_GE(highestOffset, TIdManagedBuffer::CompactThreshold - 16);
  EXPECT_LT(highestOffset, TIdManagedBuffer::CompactThreshold);
}

// Empty and whitespace-only lines are skipped, and spaces and tabs are trimmed from both ends of
// the line returned.
TEST(ReadNonBlankLine, SkipsBlankLinesAndTrimsBothEnds) {
  Connected c({"\r\n   \r\n\t \r\n  +OK ready \t\r\n"});
  EXPECT_EQ(c.client.ReadNonBlankLine(), "+OK ready");
}

TEST(ReadNonBlankLine, GivesUpAfterTheAttempts) {
  Connected c({"\r\n \r\nlate\r\n"});
  // Two attempts are used up by the two blank lines, so the call returns empty and "late" is left
  // for the next ReadLine.
  EXPECT_EQ(c.client.ReadNonBlankLine(2), "");
  EXPECT_EQ(c.client.ReadLine(), "late");
}

TEST(ReadExact, WaitsForAllBytesAndFailsWhenThePeerClosesFirst) {
  Connected c({"ab", "cdef", "g"});
  // The first read takes "ab" and part of "cdef". The leftover "f" then comes from the buffer, and
  // "g" alone is short of 2 bytes when the peer closes.
  EXPECT_EQ(c.client.ReadExact(5), "abcde");
  EXPECT_EQ(c.client.ReadExact(1), "f");
  EXPECT_THROW(c.client.ReadExact(2), EIdConnClosedGracefully);
}

TEST(WorkNotifications, ReadsAreReportedInsideTheirBracket) {
  // The reply is 4 + 4 + 3 = 11 bytes, the figure the last OnWork count must reach.
  Connected c({"ab\r\ncd\r\n.\r\n"});
  std::vector<std::int64_t> counts;
  int begins = 0;
  int ends = 0;
  // Only read-mode begins are counted, so exactly one read bracket must open for the whole copy.
  c.client.OnWorkBegin = [&](TIdComponent &, TWorkMode mode, std::int64_t) { begins += mode == wmRead; };
  c.client.OnWork = [&](TIdComponent &, TWorkMode, std::int64_t count) { counts.push_back(count); };
  c.client.OnWorkEnd = [&](TIdComponent &, TWorkMode) { ++ends; };
  TIdMemoryStream copy;
  c.client.CopyReplyLines(copy);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  // The running count ends at the reply's bytes, its end line included.
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 11);
}

TEST(WorkNotifications, TheBracketClosesAlsoWhenTheReadFails) {
  // A connection that closes before the end line: the read raises, and the
  // work opened for it must still end, or the next transfer nests in it.
  Connected c({"ab\r\ncd\r\n"});
  std::vector<std::string> events;
  c.client.OnWorkBegin = [&](TIdComponent &, TWorkMode, std::int64_t) { events.push_back("begin"); };
  c.client.OnWorkEnd = [&](TIdComponent &, TWorkMode) { events.push_back("end"); };
  TIdMemoryStream copy;
  EXPECT_ANY_THROW(c.client.CopyReplyLines(copy));
  // The order is checked as well, so "end" must follow the single "begin" even though the copy
  // raised.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
}

TEST(ConnectionWrite, PartialSendsAreRepeatedUntilEverythingIsOut) {
  Connected c({});
  // Each send takes at most 3 bytes, so the writes must repeat until everything is out. The empty
  // WriteText adds nothing, and WriteLines ends each line with CR LF.
  c.channel.SendLimit = 3;
  c.client.WriteLine("RETR 12");
  c.client.WriteText("");
  c.client.WriteLines({"a", "b"});
  EXPECT_EQ(c.channel.Sent, "RETR 12\r\na\r\nb\r\n");
}

TEST(ConnectionWrite, BufferedWritesGoOutAtTheThresholdAndAtTheEnd) {
  Connected c({});
  // With a threshold of 8, "12345" stays buffered. "6789A" makes 10 bytes, so 8 go out and "9A"
  // stays. "now" written with true goes out ahead of that remainder. The flush sends "9", and the
  // discard drops "Atail" before "BC".
  c.client.BeginBufferedWrites(8);
  c.client.WriteText("12345");
  EXPECT_EQ(c.channel.Sent, "");
  c.client.WriteText("6789A");
  EXPECT_EQ(c.channel.Sent, "12345678");
  c.client.WriteBytes("now", 3, true);
  EXPECT_EQ(c.channel.Sent, "12345678now");
  c.client.FlushBufferedWrites(1);
  EXPECT_EQ(c.channel.Sent, "12345678now9");
  c.client.WriteText("tail");
  c.client.DiscardBufferedWrites();
  c.client.WriteText("BC");
  c.client.EndBufferedWrites();
  EXPECT_EQ(c.channel.Sent, "12345678now9BC");
  EXPECT_FALSE(c.client.WriteBuffering());
}

// "ab" plus 20 x make 22 bytes, and the largest multiple of 8, 16, goes out at once even with
// 5-byte sends. The last 6 x wait for EndBufferedWrites.
TEST(ConnectionWrite, AWriteOfSeveralThresholdsSendsTheirWholeMultiple) {
  Connected c({});
  c.channel.SendLimit = 5; // the channel takes few bytes per call
  c.client.BeginBufferedWrites(8);
  c.client.WriteText("ab");
  c.client.WriteText(std::string(20, 'x'));
  EXPECT_EQ(c.channel.Sent, "ab" + std::string(14, 'x'));
  c.client.EndBufferedWrites();
  EXPECT_EQ(c.channel.Sent, "ab" + std::string(20, 'x'));
}

TEST(ConnectionWrite, ConnectionLostWhileSendingClosesTheChannel) {
  Connected c({});
  // 10054 on send raises a socket error with its number and text, and also leaves the connection
  // closed.
  c.channel.SendError = 10054;
  ExpectError<EIdSocketError>([&] { c.client.WriteLine("QUIT"); },
                              "Socket Error # 10054\r\nConnection reset by peer.",
                              [&](const EIdSocketError &e) { EXPECT_EQ(e.LastError(), 10054); });
  EXPECT_FALSE(c.client.IsConnected());
}

TEST(ConnectionWrite, WithoutAChannelRaisesNotConnected) {
  TIdTCPClient client;
  // Without a channel, reads as well as writes raise EIdNotConnected.
  ExpectError<EIdNotConnected>([&] { client.WriteLine("x"); }, "Not Connected");
  EXPECT_THROW(client.ReadLine(), EIdNotConnected);
}

TEST(ConnectionReceive, ShutdownErrorReadsAsEndOfDataWhileBytesAreBuffered) {
  Connected c({"half"}, false);
  // With "half" already buffered, 10058 reads as the peer closing, and the channel is closed once.
  // With nothing buffered, 10053 raises as a socket error carrying that number.
  c.channel.ReceiveError = 10058;
  EXPECT_THROW(c.client.ReadLine(), EIdConnClosedGracefully);
  EXPECT_EQ(c.channel.Closes, 1);

  Connected empty({}, false);
  empty.channel.ReceiveError = 10053;
  ExpectError<EIdSocketError>([&] { empty.client.ReadLine(); },
                              [](const EIdSocketError &e) { EXPECT_EQ(e.LastError(), 10053); });
}

TEST(ConnectionReceive, ResetRaisesItsSocketErrorAndLeavesTheConnectionClosed) {
  Connected c({}, false);
  c.channel.ReceiveError = 10054;
  EXPECT_THROW(c.client.ReadLine(), EIdSocketError);
  EXPECT_FALSE(c.client.IsConnected());
}

TEST(ConnectionDisconnect, CallsOnDisconnectedOnceAndKeepsAnInstalledChannel) {
  Connected c({});
  int notified = 0;
  c.client.OnDisconnected = [&] { ++notified; };
  c.client.Disconnect();
  // The second Disconnect notifies no more, and the installed channel stays as the IOHandler
  // afterwards.
  c.client.Disconnect();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(c.client.IOHandler(), &c.channel);
  EXPECT_FALSE(c.client.IsConnected());
}

TEST(StreamChannel, FailureTexts) {
  TIdIOHandlerStream channel;
  // Open fails with no stream assigned. With an input stream it opens, and then both setters
  // refuse.
  ExpectError<EIdException>([&] { channel.Open(); }, "No InputStream or OutputStream assigned.");
  TIdMemoryStream in("x"), out;
  channel.FreeStreams = false;
  channel.SetInputStream(&in);
  channel.Open();
  EXPECT_THROW(channel.SetInputStream(&in), EIdException);
  ExpectError<EIdException>([&] { channel.SetOutputStream(&out); }, "Cannot set OutputStream while active.");
  char buf[8];
  // Send still reports all 3 bytes, Receive yields the single byte of "x", and WaitReadable(0)
  // answers false.
  EXPECT_EQ(channel.Send("abc", 3), 3); // dropped without an output stream
  EXPECT_EQ(channel.Receive(buf, 8), 1);
  EXPECT_FALSE(channel.WaitReadable(0));
  channel.Close();
}
