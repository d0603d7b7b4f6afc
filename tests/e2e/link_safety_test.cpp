// Nothing outside the product is touched when a user who can write the product's folder
// puts a link in it: at each moment of its life (before the install, before the uninstall,
// after a deletion waits for the restart) the runs of the real program leave what the link
// points to as it is and say so. The same for the log file, for tree files that the medium
// marks read-only, and for a temporary name that another program holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/testfiles.h"
#include "e2e/runs.h"
#include "win/links.h"
#include "win/pending_renames.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

using runs::Ended;
using runs::Product;
using toltest::Exists;
using toltest::PlantedLink;
using toltest::ReadBytes;
using toltest::Wide;

// The restart's work on what the runs scheduled: each deletion that names the product's
// folder or a folder set aside is carried out as the system would, through whatever the
// path then leads to. Returns the paths so deleted.
std::vector<std::wstring> SimulateRestart(const std::string& target) {
  std::vector<std::wstring> entries = toltest::PendingRenames();
  std::vector<std::wstring> done;
  std::wstring kept;
  const std::wstring ours = L"\\??\\" + Wide(target);
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    const std::wstring& from = entries[i];
    const bool mine = _wcsnicmp(from.c_str(), ours.c_str(), ours.size()) == 0 || from.find(L"\\~SETUP.") != std::wstring::npos;
    if (!mine || !entries[i + 1].empty()) {
      kept += from + L'\0' + entries[i + 1] + L'\0';
      continue;
    }
    const std::wstring path = from.substr(4);
    if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
    done.push_back(path);
  }
  toltest::KeepPendingRenames(kept);
  return done;
}

enum class Moment { BeforeInstall, BeforeUninstall, ToAnEmptyFolder, AfterScheduling };

TEST(LinkSafety, ALinkPlantedBelowTheProductIsNeverFollowed) {
  const struct {
    const char* what;
    Moment moment;
  } cases[] = {{"a link in place of BIN before the install", Moment::BeforeInstall},
               {"BIN swapped for a link before the uninstall", Moment::BeforeUninstall},
               {"BIN swapped for a link to an empty folder", Moment::ToAnEmptyFolder},
               {"BIN swapped after its program was scheduled for the restart", Moment::AfterScheduling}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Product product("Link");
    runs::Victim victim;
    const std::string empty = victim.folder + "EMPTY\\";
    std::filesystem::create_directories(Wide(empty));
    // The program is a real one, so that it can run from the product's folder.
    ASSERT_TRUE(CopyFileW(Wide(product.medium.SetupExe()).c_str(), Wide(product.medium.Path("PROG.EXE")).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Wide(product.medium.SetupExe()).c_str(), Wide(victim.folder + "PROG.EXE").c_str(), FALSE));
    product.Script("[MakeFolder]\nFolder1=(App)\\BIN\n[CopyFile]\nFile1=(App)\\BIN\\V.TXT\nFile2=(App)\\BIN\\PROG.EXE\n");
    product.medium.WriteText("V.TXT", "the product's");
    const std::string bin = product.target + "BIN";
    const std::string victimProgram = ReadBytes(victim.folder + "PROG.EXE");

    std::optional<PlantedLink> link;
    if (c.moment == Moment::BeforeInstall) {
      std::filesystem::create_directories(Wide(product.target));
      link.emplace(bin, victim.folder);
      ASSERT_TRUE(link->Made());
      Ended install = product.Install();
      EXPECT_EQ(install.code, 4u);
      EXPECT_TRUE(install.Logged("failed\tfolder\t" + bin + "\\", "link")) << ::testing::PrintToString(install.log);
      EXPECT_TRUE(install.Logged("failed\tfile\t" + bin + "\\V.TXT", "link"));
      EXPECT_EQ(ReadBytes(product.Record()).find("BIN\\V.TXT"), std::string::npos) << "nothing behind the link is recorded";
      EXPECT_EQ(ReadBytes(victim.file), "not the product's");
      EXPECT_EQ(ReadBytes(victim.folder + "PROG.EXE"), victimProgram);
      Ended uninstall = product.Uninstall();
      EXPECT_EQ(ReadBytes(victim.file), "not the product's");
      EXPECT_TRUE(Exists(victim.folder + "PROG.EXE"));
      continue;
    }

    ASSERT_EQ(product.Install().code, 0u);
    PROCESS_INFORMATION process{};
    if (c.moment == Moment::AfterScheduling) {
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      std::wstring command = L"\"" + Wide(bin + "\\PROG.EXE") + L"\"";
      ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                 &startup, &process));
    }
    win32::UniqueHandle running(process.hProcess), thread(process.hThread);
    if (c.moment != Moment::AfterScheduling) {
      ASSERT_TRUE(MoveFileW(Wide(bin).c_str(), Wide(bin + ".MOVED").c_str()));
      link.emplace(bin, c.moment == Moment::ToAnEmptyFolder ? empty : victim.folder);
      ASSERT_TRUE(link->Made());
    }
    Ended uninstall = product.Uninstall();
    if (c.moment == Moment::AfterScheduling) {
      EXPECT_EQ(uninstall.code, 3010u) << ::testing::PrintToString(uninstall.log);
      EXPECT_TRUE(uninstall.Logged("scheduled\tfile\t" + bin + "\\PROG.EXE"));
      TerminateProcess(running.Get(), 0);
      WaitForSingleObject(running.Get(), 10000);
      // The user now makes the product's folders again, with a link where BIN was.
      std::filesystem::create_directories(Wide(product.target));
      link.emplace(bin, victim.folder);
      ASSERT_TRUE(link->Made());
      const std::vector<std::wstring> deleted = SimulateRestart(product.target);
      EXPECT_FALSE(deleted.empty()) << "the program waited for the restart";
      for (const auto& path : deleted)
        EXPECT_NE(_wcsnicmp(path.c_str(), Wide(product.target).c_str(), product.target.size()), 0)
            << "nothing waited at a place below the product's folder: " << toltest::Narrow(path);
    } else {
      EXPECT_EQ(uninstall.code, 4u) << ::testing::PrintToString(uninstall.log);
      EXPECT_TRUE(uninstall.Logged("failed\tfolder\t" + bin + "\\", "link")) << ::testing::PrintToString(uninstall.log);
      if (c.moment == Moment::BeforeUninstall) {
        EXPECT_TRUE(uninstall.Logged("failed\tfile\t" + bin + "\\V.TXT", "link"));
      }
    }
    EXPECT_EQ(ReadBytes(victim.file), "not the product's");
    EXPECT_EQ(ReadBytes(victim.folder + "PROG.EXE"), victimProgram);
    EXPECT_TRUE(Exists(empty)) << "the folder a link points to is never removed";
  }
}

// The log file is made anew or emptied where it lies, never written through a link.
TEST(LinkSafety, TheLogFileNeverFollowsALink) {
  Product product("Log");
  runs::Victim victim;
  toltest::ScratchFolder logs;
  PlantedLink fileLink(logs.File("LINKED.LOG"), victim.file);
  PlantedLink folderLink(logs.File("LINKED"), victim.folder);
  ASSERT_TRUE(fileLink.Made() && folderLink.Made());
  for (const std::string& log : {logs.File("LINKED.LOG"), logs.File("LINKED\\NEW.LOG")}) {
    SCOPED_TRACE(log);
    DWORD code = 99;
    e2e::Process p = e2e::Process::Start(product.medium.SetupExe(), {"/S", "/D=" + product.target, "/LOG=" + log});
    ASSERT_TRUE(p.WaitExit(runs::kWait, &code));
    EXPECT_EQ(code, 1u) << "the log cannot be made: nothing starts";
    EXPECT_EQ(ReadBytes(victim.file), "not the product's");
    EXPECT_FALSE(Exists(victim.folder + "NEW.LOG")) << "a file made through the link is taken back";
    EXPECT_FALSE(Exists(product.target));
  }
}

// A tree of the medium is copied without its links: a link to the tree itself forms no
// loop, and nothing that a link points to outside the medium is installed.
TEST(LinkSafety, TreesSkipTheLinksOfTheMedium) {
  Product product("Trees");
  runs::Victim victim;
  product.Script("[CopyFolder]\nFolder1=(App)\\DOC\n");
  std::filesystem::create_directories(Wide(product.medium.Path("DOC")));
  product.medium.WriteText("DOC\\A.TXT", "a");
  PlantedLink loop(product.medium.Path("DOC\\LOOP"), product.medium.Path("DOC"));
  PlantedLink out(product.medium.Path("DOC\\OUT"), victim.folder);
  PlantedLink file(product.medium.Path("DOC\\V.TXT"), victim.file);
  ASSERT_TRUE(loop.Made() && out.Made() && file.Made());
  Ended install = product.Install();
  EXPECT_EQ(install.code, 0u) << ::testing::PrintToString(install.log);
  EXPECT_EQ(ReadBytes(product.target + "DOC\\A.TXT"), "a");
  for (const char* name : {"LOOP", "OUT", "V.TXT"}) {
    EXPECT_FALSE(Exists(product.target + "DOC\\" + name)) << name;
    EXPECT_TRUE(install.Logged("skipped\t", std::string("DOC\\") + name)) << name;
  }
  EXPECT_EQ(ReadBytes(victim.file), "not the product's");
}

// Tree files marked read-only on the medium are installed writable, so that a reinstall
// replaces them and the uninstall removes them; an uninstall goes on when another program
// holds the temporary name of the record's copy.
TEST(LinkSafety, ReadOnlyTreeFilesAndAHeldTemporaryName) {
  Product product("Tree");
  product.Script("[CopyFolder]\nFolder1=(App)\\DOC\n");
  std::filesystem::create_directories(Wide(product.medium.Path("DOC\\SUB")));
  product.medium.WriteText("DOC\\SUB\\LOCKED.TXT", "locked");
  ASSERT_TRUE(SetFileAttributesW(Wide(product.medium.Path("DOC\\SUB\\LOCKED.TXT")).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(product.Install().code, 0u);
  const std::string installed = product.target + "DOC\\SUB\\LOCKED.TXT";
  EXPECT_EQ(GetFileAttributesW(Wide(installed).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  Ended again = product.Install();
  EXPECT_EQ(again.code, 0u) << ::testing::PrintToString(again.log);

  const std::string copy = scenario::TempFolder() + "UNSETUP.INI";
  toltest::ScratchFolder::WriteAt(copy, "another program's");
  win32::UniqueFile holder(CreateFileW(Wide(copy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  Ended uninstall = product.Uninstall();
  EXPECT_EQ(uninstall.code, 0u) << ::testing::PrintToString(uninstall.log);
  EXPECT_FALSE(Exists(product.target)) << "every file of the tree went, and the folder with them";
  EXPECT_FALSE(product.EntryThere());
  holder.Reset();
  EXPECT_EQ(ReadBytes(copy), "another program's") << "the held file is not the run's to delete";
  DeleteFileW(Wide(copy).c_str());
}

}  // namespace
