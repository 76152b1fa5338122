// Archives as other readers read them: the methods of newer packers, data
// that fails its check, names that collide once converted, data descriptors
// without a directory and end records that misstate the directory. Nothing
// empty, damaged or overwritten may pass for an entry.
#include "ZipTestKit.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>

using namespace ziptest;

namespace {
// Shared plain text of 120000 bytes from MixedData; the test also writes it to the scratch
// directory so that the Python script packs the same bytes.
const std::string kText = MixedData(120000, 11);

std::string Bzip2(const std::string &data) {
  // The buffer holds the input plus 1% plus 600 bytes, so even data that does not shrink fits: for
  // 120000 bytes that is 120000 + 1200 + 600 = 121800.
  std::string out(data.size() + data.size() / 100 + 600, '\0');
  // The size goes in as the buffer's capacity and comes back as the number of bytes written, which
  // the resize keeps.
  unsigned size = static_cast<unsigned>(out.size());
  // The arguments 9, 0, 0 are the bzip2 block size, the verbosity and the work factor.
  BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.data()),
                           static_cast<unsigned>(data.size()), 9, 0, 0);
  out.resize(size);
  return out;
}

std::string Xz(const std::string &data) {
  // lzma_stream_buffer_bound gives the worst-case size of an .xz stream for this input, so the
  // encoder has room for its whole output.
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  std::size_t size = 0;
  // Preset 6 with a CRC64 check. The output position starts at 0, and the encoder moves it forward
  // by the bytes it writes.
  lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t *>(data.data()),
                          data.size(), reinterpret_cast<std::uint8_t *>(out.data()), &size, out.size());
  out.resize(size);
  return out;
}

std::string Zstd(const std::string &data) {
  // ZSTD_compressBound sizes the buffer for the worst case, and ZSTD_compress at level 3 returns
  // the compressed length that becomes the string's size.
  std::string out(ZSTD_compressBound(data.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
  return out;
}

// The caller supplies the packed bytes, and data stays the plain text expected after decoding.
// method is the ZIP method number written to the headers; the cases pair 12 with bzip2, 93 with
// Zstandard, 95 with XZ and 98 with a method no decoder handles.
Entry Packed(const std::string &name, const std::string &data, std::uint16_t method, std::string packed) {
  Entry e;
  e.name = name;
  e.data = data;
  e.method = method;
  e.compressed = std::move(packed);
  return e;
}

// Python's zipfile, an independent writer: bzip2 and LZMA entries, and
// stored entries with data descriptors (written to a stream it cannot seek).
bool PythonArchives(const std::string &dir) {
  // bz2.zip and lzma.zip each hold doc.txt. streamed.zip is written through a stream that can be
  // written but not sought, so every entry gets a data descriptor. The content of a.txt repeats
  // the descriptor signature, so a reader that stops at the first such bytes cuts the entry short.
  WriteBytes(dir + "make.py",
             "import io, sys, zipfile\n"
             "d = sys.argv[1]\n"
             "text = open(d + 'text', 'rb').read()\n"
             "for name, method in (('bz2', zipfile.ZIP_BZIP2), ('lzma', zipfile.ZIP_LZMA)):\n"
             "    with zipfile.ZipFile(d + name + '.zip', 'w', method) as z:\n"
             "        z.writestr('doc.txt', text)\n"
             "class Pipe(io.RawIOBase):\n"
             "    data = bytearray()\n"
             "    def writable(self): return True\n"
             "    def write(self, b): self.data += b; return len(b)\n"
             "pipe = Pipe()\n"
             "with zipfile.ZipFile(pipe, 'w') as z:\n"
             "    z.writestr('a.txt', b'PK\\x07\\x08 looks like a descriptor ' * 3)\n"
             "    z.writestr('b.txt', text[:5000])\n"
             "open(d + 'streamed.zip', 'wb').write(pipe.data)\n");
  // The script path and the directory are quoted in single quotes, so dir must not contain one.
  return Shell("python3 '" + dir + "make.py' '" + dir + "'");
}

// The regular files below dir with their contents.
std::map<std::string, std::string> FilesIn(const std::string &dir) {
  // The keys are paths relative to dir, so the map compares directly with a case's expected names.
  // Because std::map sorts its keys, the order of extraction does not matter.
  std::map<std::string, std::string> out;
  for (const auto &item : fs::recursive_directory_iterator(dir))
    if (item.is_regular_file())
      out[fs::relative(item.path(), dir).string()] = ReadBytes(item.path().string());
  return out;
}
} // namespace

TEST(ZipAsOthersRead, EveryEntryWholeOrFailed) {
  ScratchDir work;
  const std::string dir = work.Utf8Path();
  WriteBytes(dir + "text", kText);
  if (!Shell("command -v python3"))
    GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(PythonArchives(dir));
  const std::string streamed = ReadBytes(dir + "streamed.zip");
  // One copy of the text in a.txt; the script multiplies it by 3, and the expected content joins
  // three copies.
  const std::string streamedData = "PK\x07\x08 looks like a descriptor ";

  // Valid deflate data whose stated CRC is 12345 instead of the real one, so only the check after
  // decoding can reject it.
  Entry badCrc = Packed("bent.txt", "payload", 8, RawDeflate("payload"));
  badCrc.crc = 12345;
  // Only the first 3000 bytes of the bzip2 stream are kept, so decoding runs out of input long
  // before 120000 bytes. The entry must fail as Damaged and leave no file.
  Entry cutBzip2 = Packed("cut.txt", kText, 12, Bzip2(kText).substr(0, 3000));
  // A stored entry with CRC 1, placed in an archive built without a central directory, so the
  // mismatch must be found while walking the local headers.
  Entry localBadCrc = Packed("walked.txt", "walked", 0, "walked");
  localBadCrc.crc = 1;
  // The end record states a directory size far too small.
  std::string wrongSize = BuildZip({Packed("one.txt", "1", 0, "1"), Packed("two.txt", "22", 0, "22")});
  // With no archive comment, the end record is the last 22 bytes, and its directory size starts at
  // offset 12, which is 10 bytes from the end. Setting the low byte to 5 claims 5 bytes where the
  // two records take 2 × (46 + 7) = 106.
  wrongSize[wrongSize.size() - 10] = 5;
  // The last directory record states a comment longer than what is left.
  std::string longComment = BuildZip({Packed("c.txt", "3", 0, "3")});
  // Offset 32 of a central record is the low byte of its comment length. Thirty comment bytes
  // would reach past the directory into the end record.
  longComment[longComment.find("PK\x01\x02") + 32] = 30;

  // failures is the expected Failures text, built by joining Tag strings.
  struct Case {
    const char *what;
    std::string archive;
    std::map<std::string, std::string> files;
    std::string failures;
  };
  // Where no directory is present, the archive is cut at the first central signature, so each
  // stored entry's end must come from its descriptor. In the collision case, the first entry keeps
  // "__", and each later one is written under a counter name (C1___, C2___) and tagged
  // NameCollision under "__".
  const Case cases[] = {
      {"bzip2 by Python", ReadBytes(dir + "bz2.zip"), {{"doc.txt", kText}}, ""},
      {"LZMA with an end marker by Python", ReadBytes(dir + "lzma.zip"), {{"doc.txt", kText}}, ""},
      {"XZ", BuildZip({Packed("x.txt", kText, 95, Xz(kText))}), {{"x.txt", kText}}, ""},
      {"Zstandard", BuildZip({Packed("z.txt", kText, 93, Zstd(kText))}), {{"z.txt", kText}}, ""},
      {"damaged bzip2 data", BuildZip({cutBzip2}), {}, Tag("cut.txt", TEntryFailure::Damaged)},
      {"a CRC mismatch beside a good entry",
       BuildZip({badCrc, Packed("fine.txt", "ok", 0, "ok")}),
       {{"fine.txt", "ok"}},
       Tag("bent.txt", TEntryFailure::Damaged)},
      {"a method no decoder is built for",
       BuildZip({Packed("ppmd.txt", "p", 98, "packed")}),
       {},
       Tag("ppmd.txt", TEntryFailure::UnsupportedMethod)},
      {"stored entries with descriptors",
       streamed,
       {{"a.txt", streamedData + streamedData + streamedData}, {"b.txt", kText.substr(0, 5000)}},
       ""},
      {"stored entries with descriptors and no directory",
       streamed.substr(0, streamed.find("PK\x01\x02")),
       {{"a.txt", streamedData + streamedData + streamedData}, {"b.txt", kText.substr(0, 5000)}},
       ""},
      {"no directory and a CRC mismatch",
       BuildZip({localBadCrc, Packed("w2.txt", "two", 0, "two")}, false),
       {{"w2.txt", "two"}},
       Tag("walked.txt", TEntryFailure::Damaged)},
      // Code page 437 box letters have no Windows-1251 form: both become "__".
      {"names alike once converted",
       BuildZip({Packed("\xC9\xCD", "first", 0, "first"), Packed("\xBB\xBC", "second", 0, "second"),
                 Packed("\xCD\xCD", "third", 0, "third")}),
       {{"__", "first"}, {"C1___", "second"}, {"C2___", "third"}},
       Tag("__", TEntryFailure::NameCollision) + Tag("__", TEntryFailure::NameCollision)},
      {"a record comment running past the directory", longComment, {{"c.txt", "3"}}, ""},
      {"a directory size the end record gets wrong", wrongSize, {{"one.txt", "1"}, {"two.txt", "22"}}, ""},
  };
  // Each case gets a fresh scratch directory and a fresh TUnZip, so no files, counts or failures
  // carry over between cases.
  for (const Case &c : cases) {
    ScratchDir out;
    WriteBytes(out.Utf8Path() + "a.zip", c.archive);
    TUnZip zip;
    // The component is given the target in its Windows-1251 form, while the checks read the disk
    // through the UTF-8 path.
    ExtractAll(zip, out.Utf8Path() + "a.zip", out.Win1251Path() + "out/");
    // The directory is created after extraction, so FilesIn can iterate it even when nothing was
    // written.
    fs::create_directories(out.Utf8Path() + "out");
    EXPECT_EQ(FilesIn(out.Utf8Path() + "out/"), c.files) << c.what;
    // The count must equal the number of files that arrived, so failed entries are not counted as
    // extracted.
    EXPECT_EQ(zip.Count(), int(c.files.size())) << c.what;
    EXPECT_EQ(Failures(zip), c.failures) << c.what;
  }
}

// The command line names every failed entry, exits 1, and keeps what it
// could write.
TEST(ZipAsOthersRead, ExtractCommandNamesFailedEntries) {
  ScratchDir work;
  // The stored entry fails its CRC check and method 98 is unsupported. The last two names collide
  // once converted, so the second is written as C1___.
  Entry badCrc = Packed("bent.txt", "payload", 0, "payload");
  badCrc.crc = 7;
  WriteBytes(work.Utf8Path() + "a.zip",
             BuildZip({badCrc, Packed("ppmd.txt", "p", 98, "x"), Packed("fine.txt", "ok", 0, "ok"),
                       Packed("\xC9\xCD", "1", 0, "1"), Packed("\xBB\xBC", "2", 0, "2")}));
  const std::string cli = std::string(MV_BINARY_DIR) + "/bin/mailvornex-cli";
  // stdout and stderr go to files so that both can be checked. std::system returns a wait status,
  // which the W macros decode.
  const int status = std::system((cli + " extract " + work.Utf8Path() + "a.zip " + work.Utf8Path() + "out >" +
                                  work.Utf8Path() + "stdout 2>" + work.Utf8Path() + "stderr")
                                     .c_str());
  // WIFEXITED rules out a run killed by a signal before the exit code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Three files are written: fine.txt, the first of the colliding names and the renamed second
  // one.
  EXPECT_EQ(ReadBytes(work.Utf8Path() + "stdout"), "extracted 3\n");
  const std::string errors = ReadBytes(work.Utf8Path() + "stderr");
  // C1___ is named in the errors even though its file is written, because the collision is
  // reported.
  for (const char *named : {"bent.txt", "ppmd.txt", "C1___"})
    EXPECT_NE(errors.find(named), std::string::npos) << named << " in " << errors;
  EXPECT_EQ(ReadBytes(work.Utf8Path() + "out/fine.txt"), "ok");
  EXPECT_EQ(ReadBytes(work.Utf8Path() + "out/C1___"), "2");
}
