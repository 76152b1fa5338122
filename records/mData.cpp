#include "records/mData.h"

#include "platform/FileSystem.h"

TdmMail::TdmMail(const std::string &baseDir)
    : protocolDir_(baseDir + "Protocol/"), protocolPath_(protocolDir_ + "Protocol.db") {
  try {
    if (!mv::DirectoryExists(protocolDir_) && !mv::ForceDirectories(protocolDir_))
      throw EInOutError("Cannot create directory " + protocolDir_);
    Protocol.SetTableName(protocolPath_);
    // An empty file is what a start stopped while creating the table left
    // behind (before tables were made under another name): it holds nothing.
    if (mv::FileSize(protocolPath_) == 0)
      mv::DeleteFileAt(protocolPath_);
    if (!mv::FileExists(protocolPath_))
      Protocol.CreateTable();
    Protocol.Open();
  } catch (const Exception &e) {
    startupError_ = e.Message();
  }
}

TdmMail::~TdmMail() {
  Protocol.Close();
}
