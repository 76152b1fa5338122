// The component's rules on hand-made archives: selection, output paths and
// confinement, the overwrite decision, attributes, time stamps, the error
// scheme, the declared-size cap and the disk reserve, the message pump.
#include "ZipTestKit.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace ziptest;

namespace {
// Only the name and the data are set. Tests change the method, flags, CRC, sizes and attributes on
// the result before building the archive.
Entry Stored(const std::string &name, const std::string &data) {
  Entry e;
  e.name = name;
  e.data = data;
  return e;
}

// The fixture holds one TUnZip, and each Extract reuses it. A later zip.Extract() therefore reruns
// the same archive with whatever settings the test changed in between.
class ZipBehaviour : public ::testing::Test {
protected:
  // Writes the archive and extracts it with "*.*" into out/.
  int Extract(const std::vector<Entry> &entries, bool central = true) {
    // With central set to false the archive has no central directory, so the reader must walk the
    // local headers.
    WriteBytes(archive, BuildZip(entries, central));
    return ExtractAll(zip, archive, Out());
  }
  // Out is the target in the Windows-1251 form the component takes; OutDisk is the UTF-8 form used
  // to check files on disk.
  std::string Out() const { return work.Win1251Path() + "out/"; }
  std::string OutDisk() const { return work.Utf8Path() + "out/"; }

  ScratchDir work;
  // work is declared before archive, so it is constructed first and its path exists when archive
  // is initialised.
  std::string archive = work.Utf8Path() + "a.zip";
  TUnZip zip;
};
} // namespace

TEST(ZipSettings, DefaultsAndDirectoryNormalising) {
  TUnZip zip;
  EXPECT_TRUE(zip.RecurseDirs);
  EXPECT_TRUE(zip.UseStoredDirs);
  EXPECT_FALSE(zip.CreateStoredDirs);
  EXPECT_EQ(zip.OverwriteMode, omOverwrite);
  EXPECT_FALSE(zip.ConfirmOverwrites);
  EXPECT_TRUE(zip.RestoreFileAttr);
  EXPECT_EQ(zip.DateAttribute, daFileDate);
  EXPECT_TRUE(zip.TranslateOemChar);
  EXPECT_EQ(zip.PasswordAttempts, 3);
  EXPECT_EQ(zip.ArcType(), atNA);

  // Backslashes become slashes and a trailing slash is added.
  zip.SetExtractDir("C:\\Arh\\sub");
  EXPECT_EQ(zip.ExtractDir(), "C:/Arh/sub/");
  ScratchDir work;
  WriteBytes(work.Utf8Path() + "x.zip", BuildZip({Stored("a", "b")}));
  zip.SetArchiveFile(work.Win1251Path() + "x.zip");
  EXPECT_EQ(zip.ArcType(), atZip);
  // An empty directory falls back to the folder of the archive set just before.
  zip.SetExtractDir("");
  EXPECT_EQ(zip.ExtractDir(), work.Win1251Path());

  // A missing archive clears ArchiveFile and resets ArcType to atNA. Extract then returns 0 and
  // reports "File not found".
  zip.SetArchiveFile(work.Win1251Path() + "missing.zip");
  EXPECT_EQ(zip.ArchiveFile(), "");
  EXPECT_EQ(zip.ArcType(), atNA);
  Heard heard;
  heard.Attach(zip);
  EXPECT_EQ(zip.Extract(), 0);
  EXPECT_TRUE(heard.Has("File not found"));
}

TEST(ZipSettings, SelectionByMasks) {
  TUnZip zip;
  zip.FileSpec = {"*.*"};
  EXPECT_TRUE(zip.IsSelected("a.txt"));
  // "*.*" also matches a name that has no dot.
  EXPECT_TRUE(zip.IsSelected("README")); // the "." rule
  EXPECT_TRUE(zip.IsSelected("sub/dir/a.txt"));
  zip.FileSpec = {"*.TXT"};
  // With RecurseDirs on, a mask is matched against names inside folders, and the case of the
  // extension is ignored.
  EXPECT_TRUE(zip.IsSelected("sub/Отчёт.txt"));
  EXPECT_FALSE(zip.IsSelected("a.doc"));
  // "?" stands for exactly one character, so a fourth character fails the match.
  zip.FileSpec = {"a?c"};
  EXPECT_TRUE(zip.IsSelected("abc"));
  EXPECT_FALSE(zip.IsSelected("abcd"));
  zip.FileSpec = {"Sub/A.txt"};
  EXPECT_TRUE(zip.IsSelected("sub/a.txt")); // the whole name, case ignored
  // With RecurseDirs off, only names without a folder part are selected.
  zip.RecurseDirs = false;
  zip.FileSpec = {"*.*"};
  EXPECT_TRUE(zip.IsSelected("a.txt"));
  EXPECT_FALSE(zip.IsSelected("sub/a.txt"));
  zip.RecurseDirs = true;
  // The empty mask and the repeated "*.*" are accepted. The exclude mask overrides them regardless
  // of case, and OnExcludeFile hears the excluded name once.
  zip.FileSpec = {"", "*.*", "*.*"};
  zip.ExcludeSpec = {"*.exe"};
  std::vector<std::string> told;
  zip.OnExcludeFile = [&](const std::string &name) { told.push_back(name); };
  EXPECT_FALSE(zip.IsSelected("bin/setup.EXE"));
  EXPECT_TRUE(zip.IsSelected("bin/setup.txt"));
  EXPECT_EQ(told, std::vector<std::string>{"bin/setup.EXE"});
  // With no masks at all, nothing is selected.
  zip.FileSpec.clear();
  zip.ExcludeSpec.clear();
  EXPECT_FALSE(zip.IsSelected("a.txt"));
}

TEST(ZipSettings, OutputPathsStayBelowTheTarget) {
  TUnZip zip;
  zip.SetExtractDir("/x/arh");
  // In each case below, drive letters, leading slashes and every ".." are dropped rather than
  // resolved, and "." parts are removed. For example, "a/../../b/./c.txt" keeps only a/b/c.txt
  // below /x/arh.
  EXPECT_EQ(zip.BuildOutputPath("sub/dir/a.txt"), "/x/arh/sub/dir/a.txt");
  EXPECT_EQ(zip.BuildOutputPath("C:/x/b.txt"), "/x/arh/x/b.txt");
  EXPECT_EQ(zip.BuildOutputPath("C:b.txt"), "/x/arh/b.txt");
  EXPECT_EQ(zip.BuildOutputPath("/etc/passwd"), "/x/arh/etc/passwd");
  EXPECT_EQ(zip.BuildOutputPath("../../evil.txt"), "/x/arh/evil.txt");
  EXPECT_EQ(zip.BuildOutputPath("a/../../b/./c.txt"), "/x/arh/a/b/c.txt");
  // "dir/.." keeps a trailing slash, so it names the directory dir.
  EXPECT_EQ(zip.BuildOutputPath("dir/.."), "/x/arh/dir/");
  EXPECT_EQ(zip.BuildOutputPath("dir/"), "/x/arh/dir/");
  zip.UseStoredDirs = false;
  // Without stored directories, only the last part of the name is kept.
  EXPECT_EQ(zip.BuildOutputPath("sub/dir/a.txt"), "/x/arh/a.txt");
  EXPECT_EQ(zip.ConvertName("dir\\file.txt"), "dir/file.txt");
  // With TranslateOemChar at its default, names are converted from their OEM bytes to
  // Windows-1251, and backslashes become slashes.
  EXPECT_EQ(zip.ConvertName("\xAF\xA8\xE1\xEC\xAC\xAE"), mv::Utf8ToWin1251("письмо")); // code page 866
}

TEST_F(ZipBehaviour, Utf8NamesWithoutWindows1251FormGetUnderscores) {
  // None of the six accented letters has a Windows-1251 form, and neither is "?" usable in the
  // name, so each becomes one "_".
  Entry flagged = Stored("sub/üȵĩöḋè/file?.txt", "1");
  // This is bit 11 of the general purpose flags.
  flagged.flags = 0x0800; // the name is UTF-8
  EXPECT_EQ(Extract({flagged, Stored("\xC9\xCD.txt", "2")}), 2);
  EXPECT_EQ(ReadBytes(OutDisk() + "sub/______/file_.txt"), "1");
  EXPECT_EQ(ReadBytes(OutDisk() + "__.txt"), "2"); // code page 866 box drawing
}

TEST_F(ZipBehaviour, HostileNamesLandInsideTheTarget) {
  Entry link = Stored("link", "/etc/passwd");
  // A high madeBy byte of 3 marks a Unix host, so the top 16 bits of the external attributes hold
  // st_mode. 0120777 is a symlink, 0106777 a regular file with setuid, setgid and sticky bits, and
  // 0010600 a FIFO.
  link.madeBy = 3 << 8 | 30;
  link.externalAttr = (0120777u << 16);
  Entry setuid = Stored("tool.sh", "#!/bin/sh\n");
  setuid.madeBy = 3 << 8 | 30;
  setuid.externalAttr = (0106777u << 16);
  Entry pipe = Stored("-", "read from a pipe");
  pipe.madeBy = 3 << 8 | 30;
  pipe.externalAttr = (0010600u << 16);
  // Six of the seven entries count: the symlink entry produces nothing, while the setuid and FIFO
  // entries become plain files.
  EXPECT_EQ(Extract({Stored("../../escape.txt", "1"), Stored("/abs/x.txt", "2"),
                     Stored("C:\\win\\y.txt", "3"), Stored("a/../../z.txt", "4"), link, setuid, pipe}),
            6);
  EXPECT_EQ(ReadBytes(OutDisk() + "escape.txt"), "1");
  EXPECT_EQ(ReadBytes(OutDisk() + "abs/x.txt"), "2");
  EXPECT_EQ(ReadBytes(OutDisk() + "win/y.txt"), "3");
  EXPECT_EQ(ReadBytes(OutDisk() + "a/z.txt"), "4");
  // The escaping name ends up inside out/ and nothing appears beside it.
  EXPECT_FALSE(Exists(work.Utf8Path() + "escape.txt"));
  EXPECT_FALSE(Exists(OutDisk() + "link"));
  struct stat st {};
  ASSERT_EQ(::stat((OutDisk() + "tool.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u);
  // lstat does not follow links, so this checks that "-" itself is a regular file holding the
  // stored bytes.
  ASSERT_EQ(::lstat((OutDisk() + "-").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ZipBehaviour, ExistingLinkIsReplacedNotWrittenThrough) {
  WriteBytes(work.Utf8Path() + "victim.txt", "untouched");
  std::filesystem::create_directories(OutDisk());
  // Before extraction, out/a.txt is a symlink pointing at a file outside the target.
  std::filesystem::create_symlink(work.Utf8Path() + "victim.txt", OutDisk() + "a.txt");
  EXPECT_EQ(Extract({Stored("a.txt", "new")}), 1);
  EXPECT_EQ(ReadBytes(work.Utf8Path() + "victim.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(OutDisk() + "a.txt"));
  EXPECT_EQ(ReadBytes(OutDisk() + "a.txt"), "new");
}

TEST_F(ZipBehaviour, OnlyTheReadOnlyBitIsRestored) {
  Entry ro = Stored("ro.txt", "r");
  // 0x21 sets the DOS read-only bit 0x01 together with 0x20.
  ro.externalAttr = 0x21;
  Entry unixRo = Stored("unix.txt", "u");
  unixRo.madeBy = 3 << 8 | 30;
  unixRo.externalAttr = 0100000u << 16; // mode 0000: no permission at all
  EXPECT_EQ(Extract({ro, unixRo, Stored("rw.txt", "w")}), 3);
  struct stat st {};
  ASSERT_EQ(::stat((OutDisk() + "ro.txt").c_str(), &st), 0);
  // Read-only here means no write bit for anyone.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(::stat((OutDisk() + "unix.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_NE(st.st_mode & S_IRUSR, 0u); // the owner can still read it
  ASSERT_EQ(::stat((OutDisk() + "rw.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_F(ZipBehaviour, TimeStampsFollowDateAttribute) {
  Entry older = Stored("old.txt", "o");
  // A DOS stamp puts the date in the high 16 bits as (year−1980)<<9 | month<<5 | day, and the time
  // as hour<<11 | minute<<5 | seconds/2. The result is 2001-02-03 04:05:06, since 3 two-second
  // units make 6 seconds.
  older.dosDateTime = ((2001 - 1980) << 9 | 2 << 5 | 3) << 16 | (4 << 11 | 5 << 5 | 3);
  const Entry newer = Stored("new.txt", "n");
  auto mtime = [&](const std::string &name) {
    struct stat st {};
    ::stat((OutDisk() + name).c_str(), &st);
    return st.st_mtime;
  };
  EXPECT_EQ(Extract({older, newer}), 2);
  std::tm tm = {};
  // tm_year counts from 1900 and tm_mon from 0, so 101 and 1 mean 2001 and February. tm_isdst −1
  // lets mktime decide daylight saving, so the stamp is read as local time.
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6,
  tm.tm_isdst = -1;
  EXPECT_EQ(mtime("old.txt"), std::mktime(&tm));

  // The rerun with daMaxFileDate gives both files one shared stamp.
  zip.DateAttribute = daMaxFileDate;
  EXPECT_EQ(zip.Extract(), 2);
  EXPECT_EQ(mtime("old.txt"), mtime("new.txt"));

  // daSysDate stamps files with the current time, so mtime is no earlier than the time taken
  // before the run.
  zip.DateAttribute = daSysDate;
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(zip.Extract(), 2);
  EXPECT_GE(mtime("old.txt"), before);
}

TEST_F(ZipBehaviour, OverwriteModes) {
  EXPECT_EQ(Extract({Stored("a.txt", "new")}), 1);
  WriteBytes(OutDisk() + "a.txt", "kept");
  zip.OverwriteMode = omSkip;
  // omSkip leaves the file that was changed on disk as it is and counts nothing.
  EXPECT_EQ(zip.Extract(), 0);
  EXPECT_EQ(ReadBytes(OutDisk() + "a.txt"), "kept");

  // With confirmation on, the OnFileExists hook decides instead of omSkip. The chmod makes the
  // existing file read-only, so the overwrite must get past that.
  zip.ConfirmOverwrites = true;
  ::chmod((OutDisk() + "a.txt").c_str(), 0444);
  zip.OnFileExists = [](const std::string &, bool &overwrite) { overwrite = true; };
  EXPECT_EQ(zip.Extract(), 1); // the hook allows it; the read-only file is made writable first
  EXPECT_EQ(ReadBytes(OutDisk() + "a.txt"), "new");
}

TEST_F(ZipBehaviour, ErrorSchemeAndCounts) {
  Heard heard;
  heard.Attach(zip);
  Entry badCrc = Stored("crc.txt", "data");
  badCrc.crc = 0x12345678;
  Entry complement = Stored("complement.txt", "data");
  // The bitwise complement of the real zlib CRC32 of "data" is accepted: the file is written and
  // no CRC report is made.
  complement.crc = ~static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>("data"), 4));
  Entry unknown = Stored("ppmd.txt", "xx");
  unknown.method = 98;
  unknown.compressed = "packed";
  Entry encrypted = Stored("secret.txt", "s");
  // Flag bit 0 marks the entry as encrypted; with no password hook it fails with "Required event
  // not assigned".
  encrypted.flags = 1;
  Entry dir = Stored("folder/", "");
  // With the attribute 0x10 and CreateStoredDirs off by default, this directory entry creates
  // nothing.
  dir.externalAttr = 0x10;
  // Only complement.txt counts. Neither directory entry is counted as an extracted file.
  EXPECT_EQ(Extract({badCrc, complement, unknown, encrypted, dir, Stored("slashdir/", "")}), 1);
  // Neither damaged nor undecodable data is left to pass for the document.
  EXPECT_FALSE(Exists(OutDisk() + "crc.txt"));
  EXPECT_TRUE(heard.Has("File fails CRC check: crc.txt"));
  EXPECT_EQ(ReadBytes(OutDisk() + "complement.txt"), "data");
  EXPECT_FALSE(heard.Has("File fails CRC check: complement.txt"));
  EXPECT_FALSE(Exists(OutDisk() + "ppmd.txt"));
  EXPECT_TRUE(heard.Has("Unsupported compression method: ppmd.txt"));
  EXPECT_FALSE(Exists(OutDisk() + "secret.txt"));
  EXPECT_TRUE(heard.Has("Required event not assigned: secret.txt"));
  EXPECT_FALSE(Exists(OutDisk() + "folder"));
  // A directory stored without its attribute: its directory appears, and no
  // file of it fails.
  EXPECT_TRUE(std::filesystem::is_directory(OutDisk() + "slashdir"));
  EXPECT_FALSE(heard.Has("Error opening file"));
  // Failures are reported through reports only; no message box is raised.
  EXPECT_TRUE(heard.boxes.empty());

  // With an end hook the CRC verdict goes there instead; the entry still fails.
  heard.reports.clear();
  // Once OnEnd is set, it receives the name and a false result for the CRC failure instead of a
  // report.
  std::vector<std::pair<std::string, bool>> ends;
  zip.OnEnd = [&](const std::string &name, bool ok) { ends.emplace_back(name, ok); };
  zip.Extract();
  EXPECT_FALSE(heard.Has("File fails CRC check"));
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends[0], std::make_pair(std::string("crc.txt"), false));
  EXPECT_FALSE(Exists(OutDisk() + "crc.txt"));
  // FailedEntries keeps the reason for each failed entry.
  ASSERT_FALSE(zip.FailedEntries().empty());
  EXPECT_EQ(zip.FailedEntries()[0].reason, TEntryFailure::Damaged);
}

TEST_F(ZipBehaviour, NoArchiveAndSameMaskTwice) {
  // A file named .zip without an archive inside extracts nothing and leaves out/ empty.
  WriteBytes(archive, "This is a text file named .zip, holding no archive at all.");
  std::filesystem::create_directories(OutDisk());
  EXPECT_EQ(ExtractAll(zip, archive, Out()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(OutDisk()));

  EXPECT_EQ(Extract({Stored("a.txt", "1"), Stored("b", "2")}), 2);
  // FileSpec holds three masks afterwards, yet each entry is extracted only once.
  zip.FileSpec.push_back("*.*");
  EXPECT_EQ(zip.Extract(), 2); // "*.*" added twice still selects each entry once
  EXPECT_EQ(zip.FileSpec.size(), 3u);
}

TEST_F(ZipBehaviour, ListingWithoutCentralDirectory) {
  // 100000 deflated bytes in a subfolder. Without a directory, the walk must get past this entry's
  // compressed data to finish.
  Entry deflated = Stored("deep/d.txt", MixedData(100000, 3));
  deflated.method = 8;
  EXPECT_EQ(Extract({Stored("a.txt", "first"), deflated}, false), 2);
  EXPECT_EQ(ReadBytes(OutDisk() + "a.txt"), "first");
  EXPECT_EQ(ReadBytes(OutDisk() + "deep/d.txt"), deflated.data);
}

TEST_F(ZipBehaviour, BadLocalOffsetSkipsTheEntry) {
  Heard heard;
  heard.Attach(zip);
  std::string bytes = BuildZip({Stored("a.txt", "one"), Stored("b.txt", "two")});
  // Break the second local header's signature.
  const std::size_t second = bytes.find(std::string("PK\x03\x04", 4), 4);
  // Only b.txt is lost; a.txt is still extracted, and the result is 1.
  bytes[second + 2] = 'X';
  WriteBytes(archive, bytes);
  EXPECT_EQ(ExtractAll(zip, archive, Out()), 1);
  EXPECT_TRUE(heard.Has("Bad offset to local header: b.txt"));
}

TEST_F(ZipBehaviour, OutputPastTheDeclaredSizeFailsTheEntry) {
  Heard heard;
  heard.Attach(zip);
  Entry liar = Stored("liar.txt", std::string(100000, 'x'));
  liar.method = 8;
  // declaredSize is the uncompressed size the headers state. For both deflated and stored data,
  // output beyond it fails the entry and leaves no partial file.
  liar.declaredSize = 1000;
  Entry storedLiar = Stored("stored.txt", std::string(5000, 'y'));
  storedLiar.declaredSize = 10;
  EXPECT_EQ(Extract({liar, storedLiar, Stored("fine.txt", "ok")}), 1);
  EXPECT_FALSE(Exists(OutDisk() + "liar.txt"));
  EXPECT_FALSE(Exists(OutDisk() + "stored.txt"));
  EXPECT_EQ(ReadBytes(OutDisk() + "fine.txt"), "ok");
  EXPECT_TRUE(heard.Has("Error writing to file"));
}

TEST_F(ZipBehaviour, EntryLargerThanTheFreeSpaceIsSkipped) {
  Heard heard;
  heard.Attach(zip);
  // A ZIP64 extra field declares 1 PiB.
  Entry huge = Stored("huge.bin", "tiny really");
  // A 32-bit size of 0xFFFFFFFF sends the reader to the ZIP64 extra field.
  huge.declaredSize = 0xFFFFFFFF;
  // The field has header ID 1 and length 8, followed by the 64-bit size as two halves: low 0 and
  // high 2^18. That gives 2^18 × 2^32 = 2^50 bytes.
  huge.extra = std::string("\x01\x00\x08\x00", 4);
  Put32(huge.extra, 0);
  Put32(huge.extra, 1u << 18);
  EXPECT_EQ(Extract({huge, Stored("small.txt", "s")}), 1);
  EXPECT_FALSE(Exists(OutDisk() + "huge.bin"));
  // The entry that exceeds the free space is skipped with a "Disk full" report and no message box,
  // and the next entry is still extracted.
  EXPECT_TRUE(heard.Has("Disk full: "));
  EXPECT_TRUE(heard.boxes.empty());
}

TEST_F(ZipBehaviour, PumpRunsBetweenBlocksAndCancelStopsTheRun) {
  int pumps = 0;
  zip.Pump = [&] { ++pumps; };
  // The data spans ten 32768-byte blocks, so a pump per block gives at least 10 calls.
  Entry big = Stored("big.bin", MixedData(10 * 32768, 5));
  big.method = 8;
  EXPECT_EQ(Extract({big, Stored("after.txt", "a")}), 2);
  EXPECT_GE(pumps, 10);

  Heard heard;
  heard.Attach(zip);
  // Cancelling inside the pump ends the run before any entry is counted. Canceled() then stays
  // true.
  zip.Pump = [&] { zip.Cancel(); };
  EXPECT_EQ(zip.Extract(), 0);
  EXPECT_TRUE(heard.Has("User canceled"));
  EXPECT_TRUE(zip.Canceled());
}

TEST_F(ZipBehaviour, RenameCorruptHeaderAndElapsedTimeHooks) {
  std::string bytes = BuildZip({Stored("a.txt", "one"), Stored("b.txt", "two")});
  // The fixed part of a local header is 30 bytes, so offset 30 is the first byte of the name. Only
  // the local name now differs from the central one.
  bytes[30] = 'x'; // the first local header now names "x.txt"
  WriteBytes(archive, bytes);
  std::vector<std::string> corrupt;
  // The mismatch reaches OnCorruptZipHeader with the local name, and setting extract to false
  // skips that entry.
  zip.OnCorruptZipHeader = [&](const std::string &name, bool &extract) {
    corrupt.push_back(name);
    extract = false;
  };
  // The ".." that OnRenameFile adds is dropped like any other, so the file lands inside out/.
  zip.OnRenameFile = [](std::string &name) { name = "../renamed-" + name; };
  double seconds = -1;
  // The hook receives the run's duration, which must not be negative.
  zip.OnElapsedTime = [&](double s) { seconds = s; };
  EXPECT_EQ(ExtractAll(zip, archive, Out()), 1);
  EXPECT_EQ(corrupt, std::vector<std::string>{"x.txt"});
  EXPECT_EQ(ReadBytes(OutDisk() + "renamed-b.txt"), "two");
  EXPECT_GE(seconds, 0.0);
}
