#include "desk/Unpacker.h"

#include "desk/FilingError.h"
#include "desk/Router.h"
#include "desk/Texts.h"
#include "platform/FileSystem.h"
#include "platform/IdTrim.h"

#include <set>

namespace mv {

Unpacker::Unpacker(const WorkingDirs &dirs, Router &router) : dirs_(dirs), router_(router) {
  // Failures are gathered for the cycle's report instead of a box of their own.
  zip_.OnShowError = [](const std::string &) {};
  rar_.OnShowError = [](const std::string &) {};
}

void Unpacker::SetPump(const std::function<void()> &pump) {
  zip_.Pump = pump;
  rar_.Pump = pump;
}

std::string Unpacker::UnpackAndRoute(const std::string &staged, bool rar) {
  // ArhDir holds this archive's files alone: whatever an earlier archive or
  // a stopped run left there belongs to another message.
  EmptyDirectory(dirs_.ArhDir);
  struct EmptyAfter {
    const std::string &dir;
    ~EmptyAfter() { EmptyDirectory(dir); }
  } emptyAfter{dirs_.ArhDir};
  TUnBase &component = rar ? static_cast<TUnBase &>(rar_) : static_cast<TUnBase &>(zip_);
  component.SetArchiveFile(staged);
  component.SetExtractDir(dirs_.ArhDir);
  if (component.FileSpec.empty())
    component.FileSpec.push_back("*.*"); // every entry
  const int written = component.Extract();

  // What failed, each reason once, in a stable order.
  std::set<std::string> problems;
  if (component.NotAnArchive())
    problems.insert(Cp1251("файл не является архивом"));
  for (const TFailedEntry &failed : component.FailedEntries())
    problems.insert(EntryFailureText(failed.reason));
  if (written == 0 && problems.empty())
    problems.insert(Cp1251("архив не содержит файлов"));
  std::string problem;
  for (const std::string &text : problems)
    problem += (problem.empty() ? "" : ", ") + text;
  // The archive is routed while it is the only file in TempDir, before its
  // entries are staged there one by one.
  if (!problem.empty() && FileExists(staged))
    router_.RouteFile(staged);
  if (FileExists(staged))
    DeleteFileAt(staged);
  RouteUnpackedFiles();
  return problem;
}

void Unpacker::RouteUnpackedFiles() {
  std::vector<std::string> unpacked;
  ListFiles(dirs_.ArhDir, "*.*", unpacked);
  for (const std::string &path : unpacked) {
    const std::string source = idtext::Trim(path);
    const std::string staged = dirs_.TempDir + FileNamePart(path);
    if (const int error = MoveFileNoReplace(source, staged))
      ThrowFilingError(Cp1251("Не удалось извлечь файл"), staged, error);
    RemoveExecuteBits(staged);
    router_.RouteFile(staged);
    if (FileExists(staged))
      DeleteFileAt(staged);
  }
}

} // namespace mv
