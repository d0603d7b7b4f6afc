// Putting files in place: expanded with the platform's LZ functions (on files compressed by
// Debian's mscompress, a program nobody here wrote) or copied, always in one step.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/testfiles.h"
#include "pending_renames.h"
#include "setup/install/expand_win.h"
#include "setup/run/globals.h"
#include "wide.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::Wide;
using tol::CopyKind;
using tol::WhenInUse;

// An unset variable gives a path that starts with a backslash instead of building a std::string
// from a null pointer, which is undefined.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("TOL_LZ_FIXTURES");
  return std::string(dir ? dir : "") + "\\" + name;
}

// Returns the bytes of the uncompressed file, not its path as Fixture does.
std::string Original(const std::string& name) {
  const char* dir = std::getenv("TOL_LZ_ORIGINALS");
  return ReadBytes(std::string(dir ? dir : "") + "\\" + name);
}

// The order is the one the file system gives, so callers compare the number of entries or a list
// of one name.
std::vector<std::string> Listing(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(toltest::PathFromUtf8(folder.File(""))))
    names.push_back(entry.path().filename().string());
  return names;
}

// File times are 64-bit counts of 100 ns split into two 32-bit halves, joined here so that they
// compare as numbers. If the attributes cannot be read, the zeroed structure gives 0.
ULONGLONG LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data);
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// FILE_WRITE_ATTRIBUTES is all that SetFileTime needs. The ASSERT leaves this helper on failure
// but does not stop the calling test.
void SetLastWrite(const std::string& path, ULONGLONG time) {
  const win32::UniqueFile h(
      CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(h.Get(), INVALID_HANDLE_VALUE);
  // The cast keeps the low 32 bits and the shift brings down the high ones, in the order FILETIME
  // declares them.
  FILETIME t{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  SetFileTime(h.Get(), nullptr, nullptr, &t);
}

ULONGLONG Now() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

constexpr ULONGLONG kYear2001 = 126227808000000000ULL;  // 2001-01-01 in file time
constexpr ULONGLONG kSecond = 10000000ULL;

TEST(Expand, CompressedFilesExpandToTheirNameAndContent) {
  struct Case {
    const char* compressed;
    const char* original;
  };
  const Case cases[] = {{"README.TX_", "README.TXT"}, {"prog.ex_", "prog.exe"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compressed);
    ScratchFolder medium, target;
    // An old time on the compressed file: the expanded one has the time of its writing.
    std::string source = medium.File(c.compressed);
    ASSERT_TRUE(CopyFileW(Wide(Fixture(c.compressed)).c_str(), Wide(source).c_str(), FALSE));
    SetLastWrite(source, kYear2001);
    std::string name;
    ASSERT_TRUE(tol::ExpandedNameOf(source, name));
    // Compared without regard to case, since the expanded name need not keep the case of the
    // compressed one.
    EXPECT_EQ(_stricmp(name.c_str(), c.original), 0) << name;
    EXPECT_EQ(Listing(target).size(), 0u) << "naming writes nothing";

    target.Write(name, "the old content");  // replaced in one step
    // Taken before the expansion, so the file's new time cannot properly lie earlier.
    const ULONGLONG before = Now();
    tol::CopyResult r = tol::ExpandCopy(source, target.File(name), CopyKind::Expand, WhenInUse::Report);
    ASSERT_TRUE(r.ok) << r.Why();
    EXPECT_FALSE(r.scheduled || r.inUse);
    EXPECT_EQ(ReadBytes(target.File(name)), Original(c.original));
    EXPECT_EQ(Listing(target), std::vector<std::string>{name}) << "no temporary file is left";
    // Two seconds are allowed for coarse file times. The 2001 time set on the source would miss
    // the limit by years.
    EXPECT_GE(LastWrite(target.File(name)) + 2 * kSecond, before);
  }
}

TEST(Expand, PlainFilesAreCopiedAsTheyAre) {
  ScratchFolder medium, target;
  // Through the LZ functions, a file that is not compressed keeps its name and bytes.
  for (const char* content : {"not compressed\r\n", ""}) {
    std::string source = medium.Write("PLAIN.TX_", content);
    std::string name;
    ASSERT_TRUE(tol::ExpandedNameOf(source, name));
    EXPECT_EQ(name, "PLAIN.TX_");
    tol::CopyResult r = tol::ExpandCopy(source, target.File(name), CopyKind::Expand, WhenInUse::Report);
    ASSERT_TRUE(r.ok) << r.Why();
    EXPECT_EQ(ReadBytes(target.File(name)), content);
  }

  // A plain copy of several chunks, with the source's time and attributes.
  std::string big;
  // At least 5 * 524288 + 7 = 2621447 bytes, so the copy takes more than one round. The rising
  // numbers make chunks that are swapped, lost or repeated show in the comparison.
  for (int i = 0; big.size() < (5u << 19) + 7; ++i) big += std::to_string(i) + ",";
  std::string source = medium.Write("BIG.DAT", big);
  SetLastWrite(source, kYear2001);
  SetFileAttributesW(Wide(source).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  target.Write("BIG.DAT", "old");
  tol::CopyResult r = tol::ExpandCopy(source, target.File("BIG.DAT"), CopyKind::Plain, WhenInUse::Report);
  ASSERT_TRUE(r.ok) << r.Why();
  EXPECT_TRUE(ReadBytes(target.File("BIG.DAT")) == big) << "content differs";
  EXPECT_EQ(LastWrite(target.File("BIG.DAT")), kYear2001);
  DWORD attributes = GetFileAttributesW(Wide(target.File("BIG.DAT")).c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
  // BIG.DAT and the PLAIN.TX_ of the loop above; a leftover temporary file would be a third.
  EXPECT_EQ(Listing(target).size(), 2u);
  // Windows refuses to delete a read-only file, so both are made normal before the scratch folders
  // go.
  SetFileAttributesW(Wide(source).c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(Wide(target.File("BIG.DAT")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Expand, FailuresLeaveTheDestinationAsItWas) {
  ScratchFolder medium, target;
  const std::string compressed = ReadBytes(Fixture("README.TX_"));
  // Half of the compressed bytes: the source opens, but its data ends too early. The failure comes
  // from the data, so there is no system code to report.
  const std::string cut = medium.Write("CUT.TX_", compressed.substr(0, compressed.size() / 2));
  const std::string locked = medium.Write("LOCKED.TX_", compressed);
  // Held to the end of the test without sharing, so it also blocks the ExpandedNameOf call near
  // the end.
  const win32::UniqueFile lock(CreateFileW(Wide(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
  struct Case {
    const char* what;
    std::string source, destination;
    CopyKind kind;
    unsigned long error;  // 0: a reason without a system code
  };
  const Case cases[] = {
      {"cut compressed data", cut, target.File("README.TXT"), CopyKind::Expand, 0},
      {"locked source", locked, target.File("README.TXT"), CopyKind::Expand, ERROR_SHARING_VIOLATION},
      {"locked plain source", locked, target.File("README.TXT"), CopyKind::Plain, ERROR_SHARING_VIOLATION},
      {"missing source", medium.File("MISSING.TX_"), target.File("README.TXT"), CopyKind::Plain, ERROR_FILE_NOT_FOUND},
      {"missing folder", Fixture("README.TX_"), target.File("NO\\README.TXT"), CopyKind::Expand, ERROR_PATH_NOT_FOUND},
  };
  // Written once for all cases, so damage done by one case shows in the checks after it.
  target.Write("README.TXT", "the old content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Schedule is asked for on purpose: a source that is locked must not be taken for a
    // destination in use and put off to the restart.
    tol::CopyResult r = tol::ExpandCopy(c.source, c.destination, c.kind, WhenInUse::Schedule);
    EXPECT_FALSE(r.ok || r.scheduled || r.inUse);
    EXPECT_EQ(r.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(r.Why(), "the compressed file could not be expanded");
    }
    EXPECT_FALSE(r.Why().empty());
    EXPECT_EQ(ReadBytes(target.File("README.TXT")), "the old content");
    EXPECT_EQ(Listing(target), std::vector<std::string>{"README.TXT"});
  }
  std::string name;
  EXPECT_FALSE(tol::ExpandedNameOf(locked, name));
  EXPECT_FALSE(tol::ExpandedNameOf(medium.File("MISSING.TX_"), name));
}

TEST(Expand, DestinationInUse) {
  ScratchFolder medium, target;
  std::string source = medium.Write("NEW.DLL", "new content");
  std::string dest = target.Write("NEW.DLL", "old content");
  // A running program holds its file without sharing it.
  win32::UniqueFile busy(CreateFileW(Wide(dest).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(busy.Get(), INVALID_HANDLE_VALUE);

  // Report only tells that the destination is in use: the old file stays, and the error says why.
  tol::CopyResult r = tol::ExpandCopy(source, dest, CopyKind::Plain, WhenInUse::Report);
  EXPECT_TRUE(r.inUse);
  EXPECT_FALSE(r.ok || r.scheduled);
  EXPECT_NE(r.error, 0u);
  EXPECT_EQ(Listing(target), std::vector<std::string>{"NEW.DLL"}) << "the new file is removed";

  r = tol::ExpandCopy(source, dest, CopyKind::Plain, WhenInUse::Schedule);
  // Freed before the checks, because ReadBytes could not open the destination while this handle
  // refuses sharing.
  busy.Reset();
  EXPECT_TRUE(r.inUse && r.scheduled);
  EXPECT_FALSE(r.ok);
  // A replacement put off to the restart is neither a success nor an error: ok stays false and the
  // code is 0.
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(ReadBytes(dest), "old content") << "until the restart";
  // The new content waits beside the destination, and the system knows where.
  const std::string waiting = toltest::PendingReplacementOf(dest);
  ASSERT_FALSE(waiting.empty()) << "no pending rename";
  // The same folder means the same volume, where the pending rename can be done as a plain rename.
  EXPECT_EQ(_stricmp(tol::FolderPart(waiting).c_str(), tol::FolderPart(dest).c_str()), 0) << waiting;
  EXPECT_EQ(ReadBytes(waiting), "new content");
  EXPECT_EQ(Listing(target).size(), 2u);
  // Without this the system would still carry out the rename at its next start, long after the
  // test.
  toltest::CancelPendingReplacement(dest);
  EXPECT_FALSE(std::filesystem::exists(Wide(waiting)));
  EXPECT_EQ(toltest::PendingReplacementOf(dest), "");
}

TEST(Expand, LongSourcePaths) {
  ScratchFolder medium, target;
  // The folder name alone is longer than the 128 characters that the OFSTRUCT of LZOpenFile has
  // for a path, so the source must be reached without relying on that field.
  std::string folder = medium.File(std::string(150, 'd'));
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  std::string source = folder + "\\README.TX_";
  ASSERT_TRUE(CopyFileW(Wide(Fixture("README.TX_")).c_str(), Wide(source).c_str(), FALSE));
  std::string name;
  ASSERT_TRUE(tol::ExpandedNameOf(source, name));
  EXPECT_EQ(name, "README.TXT");
  tol::CopyResult r = tol::ExpandCopy(source, target.File(name), CopyKind::Expand, WhenInUse::Report);
  ASSERT_TRUE(r.ok) << r.Why();
  EXPECT_EQ(ReadBytes(target.File(name)), Original("README.TXT"));
}

}  // namespace
