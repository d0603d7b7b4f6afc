// The uninstaller runs elevated on a record that lies in a folder others may write: a
// changed, planted or swapped record, a foreign SETUP.EXE or a key shared with the system
// never turns it against the system or other products.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/runs.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

using runs::Ended;
using runs::Product;
using runs::Victim;
using toltest::Exists;
using toltest::KeyExists;
using toltest::ReadBytes;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

// An entry key below the Uninstall key, in one registry view.
struct EntryKey {
  std::string path;  // "" for none
  REGSAM view = 0;
};

// The entry key, in either view, whose InstallLocation is the folder.
EntryKey EntryKeyOf(const std::string& target) {
  for (REGSAM view : runs::kViews) {
    win32::UniqueKey uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(runs::kUninstallKey).c_str(), 0, KEY_READ | view, uninstall.Put()) !=
        ERROR_SUCCESS)
      continue;
    std::string found;
    for (DWORD i = 0; found.empty(); ++i) {
      wchar_t name[256];
      DWORD length = 256;
      if (RegEnumKeyExW(uninstall.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      std::string path = runs::kUninstallKey + "\\" + toltest::Narrow(name);
      if (RegString(HKEY_LOCAL_MACHINE, path, "InstallLocation", view) == target) found = path;
    }
    if (!found.empty()) return {found, view};
  }
  return {};
}

// A product with one file and a registry key of its own that its uninstall deletes.
void InstallPlain(Product& p) {
  p.Script("[CopyFile]\nFile1=(App)\\A.TXT\n[Registry]\nKey1=(Cuser)\\Software\\" + p.name +
           "\nName1=V\nValue1=x\n[DeleteRegistry]\nKey1=(Cuser)Software\\" + p.name + "\n");
  p.medium.WriteText("A.TXT", "a");
  Ended e = p.Install();
  EXPECT_EQ(e.code, 0u) << p.name;
}

bool Installed(const Product& p) {
  return Exists(p.target + "A.TXT") && KeyExists(HKEY_CURRENT_USER, "Software\\" + p.name) &&
         p.EntryValue("UninstallString") != "<none>";
}

// The record with a file and a key of someone else's added.
std::string RecordWithVictim(const std::string& record, const std::string& file, const Victim& v) {
  return runs::WithLine(runs::WithLine(record, "DeleteFile", "File101=" + file), "DeleteRegistry",
                        "Key20=(Cuser)" + v.key);
}

// Removes the entry of the install into the folder, the values that an install wrote into
// the Uninstall key itself, and the other key, in both views.
void ForgetEntries(const std::string& target, const std::string& other) {
  if (EntryKey entry = EntryKeyOf(target); !entry.path.empty())
    toltest::DeleteTree(HKEY_LOCAL_MACHINE, entry.path, entry.view);
  for (REGSAM view : runs::kViews) {
    toltest::DeleteTree(HKEY_LOCAL_MACHINE, other, view);
    if (RegString(HKEY_LOCAL_MACHINE, runs::kUninstallKey, "InstallLocation", view) != target) continue;
    win32::UniqueKey k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(runs::kUninstallKey).c_str(), 0, KEY_SET_VALUE | view, k.Put()) !=
        ERROR_SUCCESS)
      continue;
    for (const wchar_t* v : {L"DisplayName", L"UninstallString", L"QuietUninstallString", L"InstallLocation",
                             L"DisplayIcon", L"NoModify", L"NoRepair", L"RecordSha256"})
      RegDeleteValueW(k.Get(), v);
  }
}

TEST(Trust, AnEmptyNameGetsAnEntryKeyOfItsOwn) {
  const char* const titles[] = {"[Title]\nSetup=\n", "[Title]\nSetup=TolNamed\nUnSetupKey=\n"};
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    Product product("NoName");
    const std::string sibling = runs::kUninstallKey + "\\TolSibling" + runs::Tick();
    for (REGSAM view : runs::kViews) toltest::MakeKey(HKEY_LOCAL_MACHINE, sibling, view);
    struct Cleanup {
      const std::string& target;
      const std::string& sibling;
      ~Cleanup() { ForgetEntries(target, sibling); }
    } cleanup{product.target, sibling};
    product.medium.WriteScript(std::string(title) + "[CopyFile]\nFile1=(App)\\A.TXT\n");
    product.medium.WriteText("A.TXT", "a");
    EXPECT_EQ(product.Install().code, 0u);

    // Checked before any uninstall: one of the Uninstall key itself would delete them all.
    for (REGSAM view : runs::kViews) {
      ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, runs::kUninstallKey, "UninstallString", view), "<none>");
      ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, runs::kUninstallKey, "DisplayName", view), "<none>");
    }
    const EntryKey entry = EntryKeyOf(product.target);
    const std::regex safeName(".*\\\\TollikSetup-[0-9A-Fa-f]{8}");
    ASSERT_TRUE(std::regex_match(entry.path, safeName)) << "[" << entry.path << "]";
    Ended uninstall =
        product.RunLine(RegString(HKEY_LOCAL_MACHINE, entry.path, "QuietUninstallString", entry.view));
    EXPECT_EQ(uninstall.code, 0u);
    EXPECT_FALSE(Exists(product.target + "A.TXT"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry.path, entry.view));
    for (REGSAM view : runs::kViews)
      EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, sibling, view)) << "another product's entry";
  }
}

TEST(Trust, AChangedRecordRemovesNothing) {
  struct Case {
    const char* what;
    // Changes the product's record and gives the command that uninstalls it.
    std::function<std::string(Product& product, const Product& other, const Victim& victim)> change;
  };
  const Case cases[] = {
      {"entries of someone else's added, one through \"..\"",
       [](Product& p, const Product&, const Victim& v) {
         const std::string up = p.target + "..\\" + v.folder.substr(3) + "V.TXT";
         toltest::ScratchFolder::WriteAt(p.Record(), RecordWithVictim(ReadBytes(p.Record()), up, v));
         return p.EntryValue("QuietUninstallString");
       }},
      {"another product's whole record, run as SETUP.EXE",
       [](Product& p, const Product& other, const Victim&) {
         toltest::ScratchFolder::WriteAt(p.Record(), ReadBytes(other.Record()));
         return runs::CommandLine(p.medium.SetupExe(), {p.Record(), "/S"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Victim victim;
    Product product("Changed"), other("Other");
    InstallPlain(product);
    InstallPlain(other);
    ASSERT_TRUE(Installed(product) && Installed(other));
    Ended e = product.RunLine(c.change(product, other, victim));
    EXPECT_EQ(e.code, 1u);
    EXPECT_TRUE(e.Logged("failed\trecord\t"));
    EXPECT_TRUE(Installed(product));
    EXPECT_TRUE(Installed(other));
    EXPECT_TRUE(victim.FileThere());
    EXPECT_TRUE(victim.KeyThere());
  }
}

TEST(Trust, APlantedRecordIsReplacedNotMerged) {
  Victim victim;
  Product product("Planted");
  // Left in the target folder by someone who may write there, before the install.
  std::filesystem::create_directories(Wide(product.target));
  const std::string planted =
      "[DeleteFile]\nFile1=" + victim.file + "\n[DeleteRegistry]\nKey1=(Cuser)" + victim.key + "\n";
  toltest::ScratchFolder::WriteAt(product.Record(), toltest::ShiftJisLines(planted));
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\nFile2=(App)\\OLD.TXT\n");
  product.medium.WriteText("A.TXT", "a");
  product.medium.WriteText("OLD.TXT", "old");
  Ended first = product.Install();
  EXPECT_EQ(first.code, 0u);
  EXPECT_TRUE(first.Logged("skipped\trecord\t"));
  // The record of the install before is the product's own: a reinstall merges it.
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n");
  EXPECT_EQ(product.Install().code, 0u);

  EXPECT_EQ(product.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(product.target + "A.TXT"));
  EXPECT_FALSE(Exists(product.target + "OLD.TXT")) << "listed by the first install's record";
  EXPECT_TRUE(victim.FileThere());
  EXPECT_TRUE(victim.KeyThere());
}

TEST(Trust, ASwappedTemporaryCopyChangesNothing) {
  Victim victim;
  Product product("Swapped");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n");
  product.medium.WriteText("A.TXT", "a");
  ASSERT_EQ(product.Install().code, 0u);
  const std::string copy = scenario::TempFolder() + "UNSETUP.INI";
  toltest::ScratchFolder swapped;
  swapped.Write("UNSETUP.INI", RecordWithVictim(ReadBytes(product.Record()), victim.file, victim));

  e2e::Process p = e2e::Process::StartCommandLine(product.EntryValue("UninstallString"));
  auto main = runs::WaitForButton(p, product.name, "アンセットアップ開始");
  ASSERT_TRUE(main.has_value());
  // While the window waits, someone who may write the temporary folder puts a record of
  // their own there; a copy that the program holds shut is not swapped, which is as good.
  CopyFileW(Wide(swapped.File("UNSETUP.INI")).c_str(), Wide(copy).c_str(), FALSE);
  ASSERT_TRUE(runs::ClickButton(*main, "アンセットアップ開始"));
  ASSERT_TRUE(runs::Answer(p, "完了", IDOK));
  EXPECT_TRUE(p.WaitExit(runs::kWait));
  DeleteFileW(Wide(copy).c_str());

  EXPECT_FALSE(Exists(product.target + "A.TXT")) << "the record read at the start is the one used";
  EXPECT_TRUE(victim.FileThere());
  EXPECT_TRUE(victim.KeyThere());
}

TEST(Trust, TheUninstallerIsTheRunningProgramNotASetupExeBesideIt) {
  Product product("Foreign");
  product.Script("[CopyFile]\nFile1=(App)\\A.TXT\n");
  product.medium.WriteText("A.TXT", "a");
  // The real program renamed, and another program named SETUP.EXE next to it.
  const std::string program = product.medium.Path("INSTALL.EXE");
  ASSERT_TRUE(MoveFileW(Wide(product.medium.SetupExe()).c_str(), Wide(program).c_str()));
  ASSERT_TRUE(CopyFileW(Wide(scenario::PathFromEnvironment("TOL_STARTNOTE_EXE")).c_str(),
                        Wide(product.medium.SetupExe()).c_str(), FALSE));
  const std::string uninstaller = Special(CSIDL_WINDOWS) + "\\APPUNSET.EXE";
  SetFileAttributesW(Wide(uninstaller).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(Wide(uninstaller).c_str());

  Ended install = product.RunLine(runs::CommandLine(program, {"/S", "/D=" + product.target}));
  EXPECT_EQ(install.code, 0u);
  const bool own = Exists(uninstaller) && ReadBytes(uninstaller) == ReadBytes(program);
  if (!own) {  // the prefix keeps a working uninstaller for the cases after this one
    SetFileAttributesW(Wide(uninstaller).c_str(), FILE_ATTRIBUTE_NORMAL);
    CopyFileW(Wide(program).c_str(), Wide(uninstaller).c_str(), FALSE);
  }
  ASSERT_TRUE(own) << "APPUNSET.EXE is not a copy of the program that ran";
  EXPECT_EQ(product.Uninstall().code, 0u);
  EXPECT_FALSE(Exists(product.target + "A.TXT"));
}

TEST(Trust, SharedRegistryKeysAndSystemLibrariesStay) {
  const std::string tick = runs::Tick();
  const std::string sys = Special(CSIDL_SYSTEM) + "\\";
  const std::string library = sys + "TOLUP" + tick + ".DLL";
  const std::string firstLevel = "TolShared" + tick;  // directly below HKEY_CURRENT_USER
  {
    Product product("Shared");
    // A library reached through ".." from C:\<name>\ lies in the Windows folder all the same: it stays.
    // The start-up value goes from the Run key, which keeps another product's.
    const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    for (REGSAM view : runs::kViews) toltest::MakeKey(HKEY_LOCAL_MACHINE, run, view);
    product.Script("[CopyFile]\nFile1=(App)\\..\\" + sys.substr(3) + "TOLUP" + tick +
                   ".DLL\n[Registry]\nKey1=(Cuser)\\Software\\" + product.name +
                   "\nName1=V\nValue1=x\nKey2=(Local)\\" + run + "\nName2=" + product.name +
                   "\nValue2=start\n[DeleteRegistry]\nKey1=(Cuser)" + firstLevel + "\nKey2=(Cuser)\\" +
                   firstLevel + "\\\nKey3=(Cuser)Software\\" + product.name + "\nKey4=(Local)" + run + "\n");
    product.medium.WriteText("TOLUP" + tick + ".DLL", "library");
    ASSERT_EQ(product.Install().code, 0u);
    ASSERT_TRUE(Exists(library));
    toltest::MakeKey(HKEY_CURRENT_USER, firstLevel);
    Ended e = product.Uninstall();
    EXPECT_EQ(e.code, 4u);
    EXPECT_TRUE(e.Logged("failed\tregistry\t(Cuser)" + firstLevel + "\t"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + product.name)) << "the product's own key";
    EXPECT_TRUE(e.Logged("failed\tregistry\t(Local)" + run + "\t"));
    for (REGSAM view : runs::kViews) {
      EXPECT_EQ(toltest::RegString(HKEY_LOCAL_MACHINE, run, product.name, view), "<none>");
      EXPECT_EQ(toltest::RegDword(HKEY_LOCAL_MACHINE, run, "V", view), 1u) << "another product's value";
    }
    EXPECT_TRUE(Exists(library));
    DeleteFileW(Wide(library).c_str());
    const bool kept = KeyExists(HKEY_CURRENT_USER, firstLevel);
    toltest::DeleteTree(HKEY_CURRENT_USER, firstLevel);
    // The keys below are the system's own: they are tried only once the throwaway
    // first-level key proved that the uninstall holds back.
    ASSERT_TRUE(kept) << "a first-level key was deleted";
  }

  // Shared keys whose loss to a faulty run would not break the prefix for the cases after
  // this one; SOFTWARE\Microsoft, CLSID and their like are not risked here.
  struct Shared {
    HKEY root;
    std::string path;   // where the test puts a key of its own to see that the key stays
    std::string entry;  // the script's [DeleteRegistry] entry
  };
  const std::string uninstall = runs::kUninstallKey;
  const Shared shared[] = {
      {HKEY_LOCAL_MACHINE, uninstall, "(Local)" + uninstall},
      {HKEY_LOCAL_MACHINE, uninstall, "(Local)software\\microsoft\\windows\\currentversion\\uninstall\\"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
       "(Local)SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node", "(Local)SOFTWARE\\Wow6432Node"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies", "(Local)SOFTWARE\\Policies"},
      {HKEY_CURRENT_USER, "Software\\Policies", "(Cuser)Software\\Policies"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients", "(Local)SOFTWARE\\Clients"},
      {HKEY_CLASSES_ROOT, "*", "(Class)*"},
      {HKEY_CLASSES_ROOT, "AppID", "(Local)SOFTWARE\\Classes\\AppID"},
  };
  Product product("System");
  std::string script = "[CopyFile]\nFile1=(App)\\A.TXT\n[DeleteRegistry]\n";
  int n = 0;
  for (const Shared& s : shared) {
    for (REGSAM view : runs::kViews) toltest::MakeKey(s.root, s.path + "\\TolCanary" + tick, view);
    script += "Key" + std::to_string(++n) + "=" + s.entry + "\n";
  }
  product.Script(script);
  product.medium.WriteText("A.TXT", "a");
  EXPECT_EQ(product.Install().code, 0u);
  Ended e = product.Uninstall();
  EXPECT_EQ(e.code, 4u);
  EXPECT_FALSE(Exists(product.target + "A.TXT"));
  for (const Shared& s : shared) {
    for (REGSAM view : runs::kViews) EXPECT_TRUE(KeyExists(s.root, s.path + "\\TolCanary" + tick, view)) << s.entry;
    EXPECT_TRUE(e.Logged("failed\tregistry\t" + s.entry + "\t")) << s.entry;
  }
  for (const Shared& s : shared)
    for (REGSAM view : runs::kViews) toltest::DeleteTree(s.root, s.path + "\\TolCanary" + tick, view);
}

}  // namespace
