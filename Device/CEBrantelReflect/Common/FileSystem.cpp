/*
 * Works out the flash and removable folders from the configuration and answers size and free-space
 * queries about them. The constructor settles both paths first and then makes sure the data folder
 * exists under the flash folder, since GetDataDirectoryPath depends on the flash path. If the
 * folder can't be created, the assertion fires.
 */
#include "devui/FileSystem.h"

#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystemUtils.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "FileSystem";

// A folder directly under the root. A stored name with separators of its
// own ("\Storage") would double the root's separator and stop every start.
CString RootFolder(const CAppConfig& config, const char16_t* valueName, const char16_t* defaultName)
{
  CString name = config.QueryString(valueName).value_or(CString(defaultName));
  // Separators are trimmed from both ends, so "\Storage\" and "Storage" both give "\Storage".
  name.Trim(u"\\/");
  return CString(u"\\") + name;
}
}  // namespace

CFileSystem::CFileSystem(CAppConfig& config)
    : config(config),
      flashFolderPath(RootFolder(config, u"FlashFolder", u"Hard Disk")),
      removableFolderPath(RootFolder(config, u"RemovableFolder", u"Removable Disk"))
{
  EnsureDataDirectory();
}

CString CFileSystem::GetDataDirectoryPath() const
{
  return CWindowsPathUtils::AppendFileName(flashFolderPath, CString(u"Data"));
}

void CFileSystem::EnsureDataDirectory() const
{
  if (CWindowsPathUtils::IsExistentDirectory(GetDataDirectoryPath()))
    return;
  FATAL_ASSERT_TEXT(CFileSystemUtils::CreateDirRecursively(GetDataDirectoryPath()),
                    "CFileSystemUtils::CreateDirRecursively( GetDataDirectoryPath() )");
}

uint64_t CFileSystem::GetDataDirectorySize() const
{
  return CFileSystemUtils::GetDirectorySize(GetDataDirectoryPath());
}

uint64_t CFileSystem::GetTotalSpace(const CString& path) const
{
  return CFileSystemUtils::QueryDiskSpace(path).totalBytes;
}

uint64_t CFileSystem::GetFreeSpace(const CString& path) const
{
  return CFileSystemUtils::QueryDiskSpace(path).totalFreeBytes;
}

// Asks about the flash folder itself, not the data folder inside it.
uint64_t CFileSystem::GetFlashFreeSpace() const { return GetFreeSpace(flashFolderPath); }
