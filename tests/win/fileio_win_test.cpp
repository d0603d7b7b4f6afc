// Profile files on the Windows file system: Unicode names, read-only and locked files.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/testfiles.h"
#include "setup/script/fileio.h"
#include "setup/script/profile.h"
#include "wide.h"

namespace {

using toltest::ScratchFolder;
using toltest::Wide;

TEST(WinFiles, UnicodeFileNamesAreUsedAsGiven) {
  ScratchFolder dir;
  // セットアップ情報 ü.ini: neither in the ANSI code page of every system nor in Shift-JIS.
  std::string path = dir.File("\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88 \xC3\xBC.ini");
  ASSERT_TRUE(tol::WriteProfile("Title", "Setup", "Tool", path));
  // Asked through the wide call, so a file made under a name with replaced characters would not be
  // found.
  EXPECT_NE(GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(tol::ReadProfile("Title", "Setup", "d", path), "Tool");
  wchar_t buffer[64] = {};
  // The system's own profile reader must find the value too. It returns the length without the
  // terminator, which is what the wstring below needs.
  DWORD n = GetPrivateProfileStringW(L"Title", L"Setup", L"d", buffer, 64, Wide(path).c_str());
  EXPECT_EQ(std::wstring(buffer, n), L"Tool");
}

TEST(WinFiles, ExistingFileIsReplacedWhole) {
  ScratchFolder dir;
  std::string path = dir.Write("r.ini", "[S]\r\nA=1\r\n");
  ASSERT_TRUE(tol::WriteProfile("S", "A", "2", path));
  // A key that is missing goes to the end of its section, while the call before changed A where it
  // stood.
  ASSERT_TRUE(tol::WriteProfile("S", "B", "3", path));
  EXPECT_EQ(toltest::ReadBytes(path), "[S]\r\nA=2\r\nB=3\r\n");
  // One entry means that no temporary file was left beside the profile.
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(WinFiles, ReadOnlyAndLockedFilesAreLeftAlone) {
  ScratchFolder dir;
  const std::string before = "[S]\r\nA=1\r\n";
  std::string path = dir.Write("ro.ini", before);
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(tol::WriteProfile("S", "A", "2", path));
  EXPECT_EQ(toltest::ReadBytes(path), before);
  // Made writable again, so that the next refusal can come from the lock and not from the
  // attribute.
  SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);

  // Share mode 0 refuses readers as well, which is why ReadProfile falls back to its default
  // below.
  win32::UniqueFile lock(CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(tol::WriteProfile("S", "A", "2", path));
  EXPECT_EQ(tol::ReadProfile("S", "A", "default", path), "default");  // unreadable reads as empty
  // Opened again for reading; ReadBytes would fail while the lock is held.
  lock.Reset();
  EXPECT_EQ(toltest::ReadBytes(path), before);
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(WinFiles, FileThatAnotherHandleWritesIsReadButNotReplaced) {
  ScratchFolder dir;
  const std::string before = "[S]\r\nA=1\r\n";
  std::string path = dir.Write("open.ini", before);
  // As a program that keeps its file open for writing and lets others read it.
  win32::UniqueFile writer(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);
  std::string bytes;
  EXPECT_TRUE(tol::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, before);
  EXPECT_FALSE(tol::ReplaceFileContent(path, "new"));  // the rename over it is refused
  writer.Reset();
  EXPECT_EQ(toltest::ReadBytes(path), before);
  EXPECT_EQ(dir.EntryCount(), 1u);

  // With the writer gone the same call succeeds. Empty content is valid, and the result of
  // ReadWholeFile tells an empty file from one that cannot be read.
  ASSERT_TRUE(tol::ReplaceFileContent(path, ""));
  EXPECT_TRUE(tol::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "");
}

TEST(WinFiles, FolderIsNeitherReadNorReplaced) {
  ScratchFolder dir;
  std::string folder = dir.File("sub");
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  // Filled beforehand to show that a failed read clears the output instead of leaving old bytes in
  // it.
  std::string bytes = "stale";
  EXPECT_FALSE(tol::ReadWholeFile(folder, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(tol::PathExists(folder));
  EXPECT_FALSE(tol::ReplaceFileContent(folder, "x"));
  EXPECT_NE(GetFileAttributesW(Wide(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(dir.EntryCount(), 1u);
  EXPECT_FALSE(tol::PathExists(dir.File("missing")));
}

}  // namespace
