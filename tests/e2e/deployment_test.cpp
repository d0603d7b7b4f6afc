// Installs where 32-bit products and deployment tools expect them, by the real program
// unattended: the registry view and system folder of the platform, the product's details
// in its Add/Remove Programs entry, links for all users, and the programs' versions.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/testfiles.h"
#include "e2e/runs.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"
#include "win32/edge.h"

namespace {

const std::string kUninstallKey = runs::kUninstallKey + "\\";
using runs::Product;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegDword;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string FolderOf(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1] = {};
  UINT n = get(buffer, MAX_PATH + 1);
  return toltest::Narrow(std::wstring_view(buffer, n));
}

// Without [Product] Platform the install is one of a 32-bit installer: (Sys) is SysWOW64
// and the registry work lies in the 32-bit view; x64 asks for System32 and the 64-bit
// view. The entry holds the product's details, and its command removes each install.
TEST(Deployment, ViewsOfThePlatformFromInstallToUninstall) {
  const std::string sysWow64 = FolderOf(GetSystemWow64DirectoryW);
  const std::string system32 = FolderOf(GetSystemDirectoryW);
  ASSERT_FALSE(sysWow64.empty()) << "a 64-bit system has SysWOW64";
  const struct {
    const char* platform;
    std::string system, otherSystem;
    REGSAM own, other;
  } cases[] = {{"", sysWow64, system32, KEY_WOW64_32KEY, KEY_WOW64_64KEY},
               {"Platform=x64\n", system32, sysWow64, KEY_WOW64_64KEY, KEY_WOW64_32KEY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.platform ? c.platform : "no platform");
    Product p("View");
    const std::string library = p.name + ".DLL";
    p.medium.WriteScript("[Title]\nSetup=" + p.name + "\n[Product]\n" + c.platform +
                         "Version=3.1\nPublisher=ミルテ工房\nURL=https://example.com/\nIcon=(App)\\PROG.EXE\n"
                         "[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(Sys)\\" + library + ",/F\n"
                         "[Registry]\nKey1=(Local)\\SOFTWARE\\" + p.name + "\nName1=Edition\nValue1=e2e\n"
                         "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\" + p.name + "\n");
    toltest::ScratchFolder::WriteAt(p.medium.Path("PROG.EXE"), std::string(3000, 'p'));
    toltest::ScratchFolder::WriteAt(p.medium.Path(library), std::string(2000, 'd'));
    const runs::Ended installed = p.Install();
    ASSERT_EQ(installed.code, 0u) << ::testing::PrintToString(installed.log);

    EXPECT_TRUE(Exists(c.system + "\\" + library));
    EXPECT_FALSE(Exists(c.otherSystem + "\\" + library));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + p.name, "Edition", c.own), "e2e");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + p.name, c.other));
    const std::string entry = kUninstallKey + p.name;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry, c.other));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, entry, "DisplayName", c.own), p.name);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, entry, "DisplayVersion", c.own), "3.1");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, entry, "Publisher", c.own), "ミルテ工房");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, entry, "URLInfoAbout", c.own), "https://example.com/");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, entry, "DisplayIcon", c.own), p.target + "PROG.EXE");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", c.own), 5u) << "5000 bytes in KB, rounded up";

    EXPECT_EQ(p.Uninstall().code, 0u);
    EXPECT_FALSE(Exists(c.system + "\\" + library));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + p.name, c.own));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry, c.own));
    EXPECT_FALSE(Exists(p.target));
  }
}

// /ALLUSERS: the links go to the desktop, Start menu and Startup of all users, none to
// Send To; the uninstall removes them and the emptied group, never the places.
TEST(Deployment, LinksForAllUsers) {
  Product p("AllUsers");
  p.medium.WriteScript("[Title]\nSetup=" + p.name + "\n[CopyFile]\nFile1=(App)\\PROG.EXE\n[ShortCut]\n"
                       "Make1=(App)\\PROG.EXE\nName1=(Dsk)\\" + p.name + "\nMake2=(App)\\PROG.EXE\nName2=(Sta)\\" +
                       p.name + "\\Tool\nMake3=(App)\\PROG.EXE\nName3=(Sup)\\" + p.name +
                       "\nMake4=(App)\\PROG.EXE\nName4=(Sen)\\" + p.name + "\n");
  p.medium.WriteText("PROG.EXE", "program");
  const runs::Ended installed = p.Install({"/ALLUSERS"});
  ASSERT_EQ(installed.code, 0u) << ::testing::PrintToString(installed.log);
  const std::string group = Special(CSIDL_COMMON_PROGRAMS) + "\\" + p.name;
  const std::vector<std::string> links = {Special(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + p.name + ".lnk",
                                          group + "\\Tool.lnk",
                                          Special(CSIDL_COMMON_STARTUP) + "\\" + p.name + ".lnk"};
  const std::vector<std::string>& lines = installed.log;
  for (const std::string& link : links) {
    EXPECT_TRUE(Exists(link)) << link;
    EXPECT_TRUE(Has(lines, "linked\tshortcut\t" + link + "\t" + p.target + "PROG.EXE")) << link;
  }
  EXPECT_TRUE(Has(lines, "skipped\tshortcut\t(Sen)\\" + p.name + "\tSend To has no all-users form"))
      << ::testing::PrintToString(lines);
  EXPECT_FALSE(Exists(Special(CSIDL_DESKTOPDIRECTORY) + "\\" + p.name + ".lnk"));
  EXPECT_FALSE(Exists(Special(CSIDL_SENDTO) + "\\" + p.name + ".lnk"));

  EXPECT_EQ(p.Uninstall().code, 0u);
  for (const std::string& link : links) EXPECT_FALSE(Exists(link)) << link;
  EXPECT_FALSE(Exists(group));
  for (int place : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP})
    EXPECT_TRUE(Exists(Special(place))) << place;
}

// The version resource functions, taken from the system's own folder at run time: the
// test programs import only the DLLs that Windows always loads from there.
struct VersionApi {
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module.Get(), name)));
  }
  const win32::UniqueModule module{LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
  const decltype(&GetFileVersionInfoSizeW) infoSize = Get<decltype(&GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
  const decltype(&GetFileVersionInfoW) info = Get<decltype(&GetFileVersionInfoW)>("GetFileVersionInfoW");
  const decltype(&VerQueryValueW) query = Get<decltype(&VerQueryValueW)>("VerQueryValueW");
  bool Ready() const { return infoSize && info && query; }
};

// A string of the version resource's Japanese (Unicode) block.
std::string VersionString(const VersionApi& api, const std::vector<BYTE>& info, const char* name) {
  wchar_t* text = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\041104B0\\" + Wide(name);
  if (!api.query(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return "<none>";
  return toltest::Narrow(text);
}

// Both programs carry the version of the build's one version setting.
TEST(Deployment, ProgramsCarryTheBuildsVersion) {
  const char* setting = std::getenv("TOL_VERSION");  // major.minor.build, as the build was given it
  const std::string version = setting ? setting : "";
  ASSERT_FALSE(version.empty());
  const VersionApi api;
  ASSERT_TRUE(api.Ready());
  const struct {
    const char* variable;
    const char* file;
  } programs[] = {{"TOL_SETUP_EXE", "setup.exe"}, {"TOL_STARTNOTE_EXE", "startnote.exe"}};
  for (const auto& program : programs) {
    SCOPED_TRACE(program.file);
    const std::wstring path = Wide(scenario::PathFromEnvironment(program.variable));
    DWORD ignored = 0;
    std::vector<BYTE> info(api.infoSize(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(api.info(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(api.query(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(VersionString(api, info, "FileVersion"), version + ".0");
    EXPECT_EQ(VersionString(api, info, "ProductVersion"), version);
    EXPECT_EQ(VersionString(api, info, "OriginalFilename"), program.file);
    EXPECT_EQ(VersionString(api, info, "ProductName"), "Tollik");
    for (const char* name : {"CompanyName", "FileDescription", "LegalCopyright"}) {
      const std::string text = VersionString(api, info, name);
      EXPECT_NE(text, "<none>") << name;
      EXPECT_FALSE(text.empty()) << name;
    }
  }
}

// An upgrade started without /D= (by a package manager or a fleet tool) goes where the
// product is installed, as a trusted record of the script's entry names it, in either
// registry view; /D= wins over it, and a record that is not trusted is not followed.
TEST(Deployment, UpgradeInPlace) {
  enum class Expect { Installed, Given, Default };
  const struct {
    const char* what;
    const char* firstPlatform;
    const char* secondPlatform;
    bool giveFolder;
    bool changeRecord;
    Expect where;
    const char* why;  // the end of the log's line on the target folder
  } cases[] = {
      {"32-bit entry", "", "", false, false, Expect::Installed, "and its trusted record (an upgrade in place)"},
      {"64-bit entry", "Platform=x64\n", "Platform=x64\n", false, false, Expect::Installed,
       "and its trusted record (an upgrade in place)"},
      {"entry in the other view", "Platform=x64\n", "", false, false, Expect::Installed,
       "and its trusted record (an upgrade in place)"},
      {"/D= over it", "", "", true, false, Expect::Given, ": given by /D="},
      {"changed record", "", "", false, true, Expect::Default, ": the script's default folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Product p("Upgrade");
    const std::string defaultFolder = "C:\\" + p.name + "Default\\";
    const std::string givenFolder = "C:\\" + p.name + "Given\\";
    auto script = [&](const char* platform, const char* content) {
      p.Script(std::string("[Product]\n") + platform + "Version=1.0\n[DefaultFolder]\nFolder=" + defaultFolder +
               "\n[CopyFile]\nFile1=(App)\\A.TXT\n");
      toltest::ScratchFolder::WriteAt(p.medium.Path("A.TXT"), content);
    };
    script(c.firstPlatform, "first");
    ASSERT_EQ(p.Install().code, 0u);
    ASSERT_EQ(toltest::ReadBytes(p.target + "A.TXT"), "first");
    if (c.changeRecord) toltest::ScratchFolder::WriteAt(p.Record(), toltest::ReadBytes(p.Record()) + "\r\n");

    script(c.secondPlatform, "second");
    std::vector<std::string> args = {"/S"};
    if (c.giveFolder) args.push_back("/D=" + givenFolder);
    const runs::Ended upgraded = p.RunLine(runs::CommandLine(p.medium.SetupExe(), args));
    EXPECT_EQ(upgraded.code, 0u) << ::testing::PrintToString(upgraded.log);
    const std::string expected =
        c.where == Expect::Installed ? p.target : c.where == Expect::Given ? givenFolder : defaultFolder;
    EXPECT_EQ(toltest::ReadBytes(expected + "A.TXT"), "second");
    EXPECT_TRUE(upgraded.Logged("message\ttarget folder " + expected, c.why)) << ::testing::PrintToString(upgraded.log);
    if (c.where == Expect::Installed) {
      // One entry, in the view of this install, naming the same folder.
      const REGSAM own = *c.secondPlatform ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
      const REGSAM other = *c.secondPlatform ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
      EXPECT_EQ(p.EntryValue("InstallLocation"), p.target);
      EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, p.Entry(), "InstallLocation", own), p.target);
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, p.Entry(), other));
    } else {
      EXPECT_EQ(toltest::ReadBytes(p.target + "A.TXT"), "first") << "the installed copy stays as it was";
    }
    if (c.changeRecord) {
      EXPECT_TRUE(upgraded.Logged("message\tinstalled product not followed: ", "is not trusted"));
    }
    std::error_code ec;
    for (const std::string& folder : {defaultFolder, givenFolder}) std::filesystem::remove_all(Wide(folder), ec);
    for (REGSAM view : runs::kViews) toltest::DeleteTree(HKEY_LOCAL_MACHINE, p.Entry() + " (2)", view);
  }
}

}  // namespace
