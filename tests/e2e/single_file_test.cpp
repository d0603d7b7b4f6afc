// One executable that carries its medium, made by the real medium maker, installed and
// removed by the real program unattended and through its window: the same files, links,
// values, record and entry as from the medium folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/runs.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

using toltest::Exists;
using toltest::RegString;
using toltest::Wide;
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

// The medium folder as one executable, by the medium maker of the build.
std::string MakeSingleFile(const std::string& mediumFolder, const toltest::ScratchFolder& into) {
  const std::string single = into.File("ProductSetup.exe");
  e2e::Process maker = e2e::Process::Start(scenario::PathFromEnvironment("TOL_SETUPMEDIUM_EXE"),
                                           {"--lang", "en", "--single-file", single, mediumFolder});
  DWORD code = 99;
  EXPECT_TRUE(maker.WaitExit(runs::kWait, &code));
  EXPECT_EQ(code, 0u) << "setupmedium --single-file";
  return single;
}

// Every file below the folder with its bytes, by its path in the folder.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  const std::filesystem::path root = Wide(folder);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != decltype(it)(); it.increment(ec))
    if (it->is_regular_file())
      files[toltest::Narrow(std::filesystem::relative(it->path(), root).wstring())] =
          toltest::ReadBytes(toltest::Narrow(it->path().wstring()));
  return files;
}

// What an install leaves: the files, the record and the entry's values.
struct Installed {
  std::map<std::string, std::string> files;
  std::vector<std::string> entry;
};

Installed InstalledOf(const runs::Product& p) {
  Installed i{Contents(p.target), {}};
  for (const char* value : {"DisplayName", "UninstallString", "QuietUninstallString", "InstallLocation", "DisplayIcon",
                            "DisplayVersion", "Publisher", "RecordSha256"})
    i.entry.push_back(std::string(value) + "=" + p.EntryValue(value));
  return i;
}

void Write(const runs::Product& p, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(Wide(p.medium.Path(name))).parent_path());
  toltest::ScratchFolder::WriteAt(p.medium.Path(name), bytes);
}

// A product with a read-me, a compressed-looking name, nested folders and a tree. The
// script names some files in another letter case than the medium holds them, and one name
// is not ASCII, as the single file's look-ups must take them.
void WriteProduct(runs::Product& p) {
  p.Script("[Product]\nVersion=2.0\nPublisher=ミルテ工房\n[Readme]\nFile=DOCS\\README.TXT\n"
           "[MakeFolder]\nFolder1=(App)\\DATA\n[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(App)\\DATA\\NOTE.TXT,/C\n"
           "[CopyFolder]\nFolder1=(App)\\PLUGINS\n[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Dsk)\\" + p.name + "\n"
           "[Registry]\nKey1=(Local)\\SOFTWARE\\" + p.name + "\nName1=Edition\nValue1=single\n"
           "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\" + p.name + "\n");
  Write(p, "docs\\ReadMe.txt", "read me\r\n");
  Write(p, "Prog.exe", std::string(300000, 'p'));
  Write(p, "NOTE.TXT", "note\r\n");
  Write(p, "PLUGINS\\SET1\\説明書.TXT", "説明");
  for (int i = 0; i < 12; ++i) Write(p, "PLUGINS\\SET" + std::to_string(i % 3) + "\\P" + std::to_string(i) + ".DLL", std::string(1000 + i, 'd'));
  std::filesystem::create_directories(std::filesystem::path(Wide(p.medium.Path("PLUGINS\\EMPTY"))));
}

// Unattended, the single file gives what the folder gives; the entry's quiet command
// removes both.
TEST(SingleFile, UnattendedAsTheFolder) {
  runs::Product p("Single");
  WriteProduct(p);
  toltest::ScratchFolder out;
  const std::string single = MakeSingleFile(p.medium.Path(""), out);

  ASSERT_EQ(p.Install().code, 0u);
  const Installed fromFolder = InstalledOf(p);
  ASSERT_EQ(p.Uninstall().code, 0u);
  std::filesystem::remove_all(Wide(p.target));

  const runs::Ended fromFile = p.RunLine(runs::CommandLine(single, {"/S", "/D=" + p.target}));
  ASSERT_EQ(fromFile.code, 0u) << ::testing::PrintToString(fromFile.log);
  const Installed fromSingle = InstalledOf(p);
  EXPECT_EQ(fromSingle.entry, fromFolder.entry);
  ASSERT_EQ(fromSingle.files.size(), fromFolder.files.size());
  for (const auto& [name, bytes] : fromFolder.files) {
    auto found = fromSingle.files.find(name);
    ASSERT_NE(found, fromSingle.files.end()) << name;
    EXPECT_TRUE(found->second == bytes) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(Wide(p.target + "PLUGINS\\EMPTY"))) << "empty tree folders too";
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + p.name, "Edition", kView32), "single");
  EXPECT_TRUE(Exists(toltest::Special(CSIDL_DESKTOPDIRECTORY) + "\\" + p.name + ".lnk"));
  // Nothing of the medium is left in a folder of the run.
  for (const auto& entry : std::filesystem::directory_iterator(Wide(scenario::TempFolder())))
    EXPECT_EQ(entry.path().filename().wstring().rfind(L"~TOLMEDIUM.", 0), std::wstring::npos);

  ASSERT_EQ(p.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(p.target + "PROG.EXE"));
  EXPECT_FALSE(Exists(toltest::Special(CSIDL_DESKTOPDIRECTORY) + "\\" + p.name + ".lnk"));
}

// With the window: the read-me comes from inside the file, and the install goes through as
// a user goes through it.
TEST(SingleFile, ThroughTheWindow) {
  runs::Product p("SingleWin");
  WriteProduct(p);
  toltest::ScratchFolder out;
  const std::string single = MakeSingleFile(p.medium.Path(""), out);
  std::filesystem::create_directories(Wide(p.target));

  e2e::Process setup = e2e::Process::Start(single, {"/D=" + p.target});
  auto main = runs::WaitForButton(setup, p.name, "セットアップ続行");
  ASSERT_TRUE(main.has_value());
  auto readme = e2e::FindChild(*main, "Edit", "read me\r\n");
  EXPECT_TRUE(readme.has_value()) << "the read-me from the file's own medium";
  ASSERT_TRUE(runs::ClickButton(*main, "セットアップ続行"));
  ASSERT_TRUE(runs::WaitForButton(setup, p.name, "セットアップ開始").has_value());
  ASSERT_TRUE(runs::ClickButton(*main, "セットアップ開始"));
  ASSERT_TRUE(runs::Answer(setup, "完了", IDOK));
  DWORD code = 99;
  ASSERT_TRUE(setup.WaitExit(runs::kWait, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(toltest::ReadBytes(p.target + "PROG.EXE"), std::string(300000, 'p'));
  EXPECT_TRUE(Exists(p.target + "PLUGINS\\SET2\\P11.DLL"));
  EXPECT_EQ(toltest::ReadBytes(p.target + "PLUGINS\\SET1\\説明書.TXT"), "説明");
  EXPECT_EQ(p.EntryValue("DisplayVersion"), "2.0");
  ASSERT_EQ(p.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(p.target + "PLUGINS\\SET2\\P11.DLL"));
}

}  // namespace
