// Shortcuts, registry values and the uninstall registration of the install run, headless
// under Wine, checked through the platform's own shell links, registry and profile reader.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/listed_keys.h"
#include "common/testfiles.h"
#include "links.h"
#include "scripted_view.h"
#include "setup/install/install_run_win.h"
#include "setup/run/record.h"
#include "setup/run/record_trust_win.h"
#include "setup/script/registry_values.h"
#include "setup/system/files_win.h"
#include "setup/uninstall/uninstall_run_win.h"
#include "sha256.h"
#include "system_probe.h"
#include "wide.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::ScriptedView;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegDword;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

constexpr REGSAM kView32 = KEY_WOW64_32KEY;

struct Install {
  ScratchFolder medium, target, windows;
  tol::MainGlobals globals;
  std::unique_ptr<tol::InstallRun> run;
  ScriptedView view{ScriptedView::Unanswered::SayNo};  // these tests look at what the run wrote

  Install() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    globals.SourceFolder = medium.File("");
    globals.TempFolder = medium.File("");
    globals.ScriptFile = medium.File("SETUP.INI");
    globals.WindowsFolder = windows.File("");
    globals.SystemFolder = windows.File("system32");
    globals.ProgramFilesFolder = "C:\\Program Files";
  }
  void Script(const std::string& text) { medium.Write("SETUP.INI", toltest::ShiftJisLines(text)); }
  void Run(tol::InstallChoices choices) {
    if (choices.targetFolder.empty()) choices.targetFolder = target.File("");
    run = std::make_unique<tol::InstallRun>(globals, view, choices);
    run->Run();
  }
};

// Target and working folder of a link, read by the platform's own shell link object.
std::pair<std::string, std::string> ReadLink(const std::string& linkPath) {
  win32::ComPtr<IShellLinkW> link;
  win32::ComPtr<IPersistFile> file;
  std::pair<std::string, std::string> result;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(link.Put()))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) &&
      SUCCEEDED(file->Load(Wide(linkPath).c_str(), STGM_READ))) {
    wchar_t buffer[MAX_PATH] = {};
    link->GetPath(buffer, MAX_PATH, nullptr, 0);
    result.first = toltest::Narrow(buffer);
    link->GetWorkingDirectory(buffer, MAX_PATH);
    result.second = toltest::Narrow(buffer);
  }
  return result;
}

TEST(Registration, ShortcutsInTheTickedPlaces) {
  Install in;
  const std::string group = "TolGroup" + std::to_string(GetTickCount());
  in.Script("[CopyFile]\nFile1=(App)\\PROG.EXE\n[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Dsk)\\" + group +
            "Desk\nMake2=(App)\\PROG.EXE\nMake3=(App)\\PROG.EXE\nName3=(Sta)\\" + group + "\\ツール\n"
            "Make4=(App)\\PROG.EXE\nName4=(Sen)" + group + "Send\nMake5=(App)\\PROG.EXE\nName5=(Sta)\\" + group +
            "X\\Y\\Tool\n");
  in.medium.Write("PROG.EXE", "program");
  tol::InstallChoices choices;
  choices.desktop = true;
  choices.startMenu = true;  // Send To not ticked: entry 4 is dropped
  in.Run(choices);

  const std::string t = in.target.File("");
  const std::string desktop = Special(CSIDL_DESKTOPDIRECTORY) + "\\" + group + "Desk.lnk";
  const std::string programs = Special(CSIDL_PROGRAMS);
  const auto& links = in.run->Lists().DeleteShortCutList;
  EXPECT_EQ(links[1], desktop);
  EXPECT_EQ(links[2], programs + "\\PROG.EXE.lnk") << "Default: the target's name in the Start menu";
  EXPECT_EQ(links[3], programs + "\\" + group + "\\ツール.lnk") << "a new Start-menu group";
  EXPECT_EQ(links[4], "");
  for (int i = 1; i <= 3; ++i) {
    auto [linkTarget, workingFolder] = ReadLink(links[i]);
    EXPECT_EQ(_stricmp(linkTarget.c_str(), (t + "PROG.EXE").c_str()), 0) << links[i] << " -> " << linkTarget;
    EXPECT_EQ(_stricmp(workingFolder.c_str(), t.c_str()), 0) << workingFolder;
  }
  EXPECT_FALSE(std::filesystem::exists(Wide(Special(CSIDL_SENDTO) + "\\" + group + "Send.lnk")));
  // Two new folder levels: one failure line, the run goes on and writes its record.
  EXPECT_EQ(in.run->FailureLog(), "<ShortCut> " + programs + "\\" + group + "X\\Y\\Tool.lnk\r\n");
  EXPECT_TRUE(std::filesystem::exists(Wide(t + "UNSETUP.INI")));
  for (int i = 1; i <= 3; ++i) DeleteFileW(Wide(links[i]).c_str());
  RemoveDirectoryW(Wide(programs + "\\" + group).c_str());
  DeleteFileW(Wide(programs + "\\PROG.EXE.lnk").c_str());
}

// The link files that the program writes itself, read back by the platform's own link
// object: a target named in Japanese, and one that is not there (named by its path alone).
TEST(Registration, LinksAsTheShellReadsThem) {
  Install in;
  const std::string name = "TolLink" + std::to_string(GetTickCount());
  in.Script("[CopyFile]\nFile1=(App)\\説明書.TXT\n[ShortCut]\nMake1=(App)\\説明書.TXT\nName1=(Dsk)\\" + name +
            "説明\nMake2=(App)\\NOTHERE.EXE\nName2=(Dsk)\\" + name + "Missing\n");
  in.medium.Write("説明書.TXT", "text");
  tol::InstallChoices choices;
  choices.desktop = true;
  in.Run(choices);
  const std::string t = in.target.File("");
  const std::string desktop = Special(CSIDL_DESKTOPDIRECTORY) + "\\" + name;
  for (const auto& [link, target] : {std::pair{desktop + "説明.lnk", t + "説明書.TXT"},
                                     std::pair{desktop + "Missing.lnk", t + "NOTHERE.EXE"}}) {
    // The item list names the target exactly; the path that the link object gives comes
    // from the link's path in the system's code page, which holds Japanese only where
    // that code page does.
    win32::ComPtr<IShellLinkW> object;
    win32::ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(object.Put()))) &&
                SUCCEEDED(object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) &&
                SUCCEEDED(file->Load(Wide(link).c_str(), STGM_READ)))
        << link;
    PIDLIST_ABSOLUTE items = nullptr;
    ASSERT_TRUE(SUCCEEDED(object->GetIDList(&items)) && items) << link;
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(items, path));
    CoTaskMemFree(items);
    EXPECT_EQ(_wcsicmp(path, Wide(target).c_str()), 0) << link << " -> " << toltest::Narrow(path);
    auto [linkTarget, workingFolder] = ReadLink(link);
    if (target.find("NOTHERE") != std::string::npos)
      EXPECT_EQ(_stricmp(linkTarget.c_str(), target.c_str()), 0) << link << " -> " << linkTarget;
    EXPECT_EQ(_stricmp(workingFolder.c_str(), t.c_str()), 0) << workingFolder;
    DeleteFileW(Wide(link).c_str());
  }
}

// Links planted where the links go: one in place of a link's name, pointing at a file of
// somebody else's, and one in place of a Start-menu group, pointing at a folder. Neither
// is written through nor removed: both links are failures, and what they point to stays.
TEST(Registration, LinksNeverWriteThroughAPlantedLink) {
  Install in;
  toltest::ScratchFolder victim;
  const std::string victimFile = victim.Write("THEIRS.TXT", "not the product's");
  const std::string name = "TolPlant" + std::to_string(GetTickCount());
  in.Script("[CopyFile]\nFile1=(App)\\PROG.EXE\n[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Dsk)\\" + name +
            "\nMake2=(App)\\PROG.EXE\nName2=(Sta)\\" + name + "\\Tool\n");
  in.medium.Write("PROG.EXE", "program");
  const std::string desktopLink = Special(CSIDL_DESKTOPDIRECTORY) + "\\" + name + ".lnk";
  const std::string group = Special(CSIDL_PROGRAMS) + "\\" + name;
  toltest::PlantedLink fileLink(desktopLink, victimFile);
  toltest::PlantedLink folderLink(group, victim.File(""));
  ASSERT_TRUE(fileLink.Made() && folderLink.Made());
  tol::InstallChoices choices;
  choices.desktop = true;
  choices.startMenu = true;
  in.Run(choices);

  EXPECT_EQ(ReadBytes(victimFile), "not the product's");
  EXPECT_FALSE(std::filesystem::exists(Wide(victim.File("Tool.lnk"))));
  EXPECT_EQ(ReadBytes(desktopLink), "not the product's") << "the planted link stays, pointing where it did";
  EXPECT_NE(in.run->FailureLog().find(desktopLink), std::string::npos) << in.run->FailureLog();
  EXPECT_NE(in.run->FailureLog().find(group + "\\Tool.lnk"), std::string::npos) << in.run->FailureLog();
}

TEST(Registration, RegistryValuesByTheirTokens) {
  Install in;
  const std::string key = "Software\\TolTest" + std::to_string(GetTickCount());
  in.Script("[Registry]\nKey1=" + key + "\\Plain\nName1=S\nValue1=12\n"
            "Key2=(Local)\\" + key + "\\M\\\nName2=I\nValue2=(Int)12\n"
            "Key3=(Cuser)" + key + "\nName3=Bad\nValue3=(Int)abc\n"
            "Key4=(Cuser)\\" + key + "\nName4=Hex\nValue4=(Int)$1F\n"
            "Key5=" + key + "\\Skipped\n"
            "Key6=(Cuser)" + key + "\nName6=Str\nValue6=(Str)テキスト\n"
            "Key7=(Cuser)" + key + "\nName7=Empty\n");
  in.Run({});
  EXPECT_EQ(in.run->FailureLog(), "");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, key + "\\Plain", "S"), "12");
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key + "\\M", "I", kView32), 12u) << "the 32-bit view by default";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY));
  EXPECT_EQ(RegDword(HKEY_CURRENT_USER, key, "Bad"), 0u);
  EXPECT_EQ(RegDword(HKEY_CURRENT_USER, key, "Hex"), 31u);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, key, "Str"), "テキスト");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, key, "Empty"), "");
  win32::UniqueKey skipped;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key + "\\Skipped").c_str(), 0, KEY_READ, skipped.Put()),
            ERROR_SUCCESS);
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key).c_str());
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, key, kView32);
}

TEST(Registration, RecordAndAddRemoveProgramsEntry) {
  Install in;
  const std::string product = "TolProduct" + std::to_string(GetTickCount());
  in.Script("[Title]\nSetup=ミルテ\nUnSetupKey=" + product + "\n[MakeFolder]\nFolder1=(App)\\DATA\n"
            "[CopyFile]\nFile1=(App)\\A.TXT,/F\nFile2=(App)\\DATA\\B.TXT,/C\n"
            "[DeleteRegistry]\nKey1=(Local)SOFTWARE\\" + product + "\nKey2=(local)software\\X\nKey3=(LOCAL)SOFTWARE\\" +
            product + "\n");
  in.medium.Write("A.TXT", "a");
  in.medium.Write("B.TXT", "b");
  in.globals.UnSetupTitle = "ミルテの削除";
  in.Run({});
  const std::string t = in.target.File("");
  const std::string expected =
      "[Information]\nMessage1=！！！\u3000警告\u3000！！！\n"
      "Message2=このファイルをエディタなどで書き換えたり，削除しないでください．\n"
      "Message3=書き換えた場合，アンセットアップ動作の保証はできません．\n"
      "[Title]\nUnSetup=ミルテの削除\n[SetupFolder]\nFolder=" + t + "\n"
      "[DeleteFolder]\nFolder1=" + t + "DATA\\\n"
      "[DeleteFile]\nFile1=" + t + "A.TXT,/F\nFile2=" + t + "DATA\\B.TXT,/C\nFile3=" + t + "UNSETUP.INI\n"
      "[DeleteRegistry]\nKey1=(Local)SOFTWARE\\" + product + "\nView1=32\nKey2=(local)software\\X\nView2=32\n"
      "[UnSetupRegistryKey]\nKey=SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product + "\nView=32\n";
  EXPECT_EQ(ReadBytes(t + "UNSETUP.INI"), toltest::ShiftJisLines(expected));

  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayName", kView32), product);
  const std::string command = in.windows.File("APPUNSET.EXE") + " \"" + t + "UNSETUP.INI\"";
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "UninstallString", kView32), command);
  // Quoted whole for the programs that split the quiet command at blanks.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "QuietUninstallString", kView32),
            "\"" + in.windows.File("APPUNSET.EXE") + "\" \"" + t + "UNSETUP.INI\" /S");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "InstallLocation", kView32), t);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", kView32), in.windows.File("APPUNSET.EXE"));
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "NoModify", kView32), 1u);
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "NoRepair", kView32), 1u);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "RecordSha256", kView32), toltest::Sha256Of(ReadBytes(t + "UNSETUP.INI")));

  // A second install into the same folder: old entries first, no doubles, a file keeps
  // its slot with its new option, the record keeps its own.
  in.Script("[Title]\nUnSetupKey=" + product + "\n[CopyFile]\nFile1=(App)\\C.TXT\nFile2=(App)\\a.txt,/L\n");
  in.medium.Write("C.TXT", "c");
  in.Run({});
  const std::string record = toltest::ReadBytes(t + "UNSETUP.INI");
  const std::string files = "[DeleteFile]\r\nFile1=" + t + "a.txt,/L\r\nFile2=" + t + "DATA\\B.TXT,/C\r\nFile3=" + t +
                            "UNSETUP.INI\r\nFile4=" + t + "C.TXT\r\n";
  EXPECT_NE(record.find(toltest::ShiftJisLines(files.substr(0, 0)) + files), std::string::npos) << record;
  EXPECT_NE(record.find("[DeleteFolder]\r\nFolder1=" + t + "DATA\\\r\n"), std::string::npos);
  EXPECT_EQ(record.find("File5="), std::string::npos);
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "RecordSha256", kView32), toltest::Sha256Of(record));

  // A record changed since it was written is not merged: the new one replaces it.
  toltest::ScratchFolder::WriteAt(t + "UNSETUP.INI", record + "[DeleteFile]\r\nFile9=C:\\VICTIM.DLL,/F\r\n");
  in.Script("[Title]\nUnSetupKey=" + product + "\n[CopyFile]\nFile1=(App)\\C.TXT\n");
  struct : tol::LogSink {
    std::string text;
    void Append(std::string_view line) override { text += std::string(line) + "\n"; }
  } log;
  in.globals.Log.Attach(&log);
  in.globals.Tables.Clear();  // as the window's initialisation does before a run
  in.Run({});
  in.globals.Log.Attach(nullptr);
  EXPECT_NE(log.text.find("skipped\trecord\t" + t + "UNSETUP.INI\tnot merged, a new record replaces it: its bytes do not "
                          "match the fingerprint"),
            std::string::npos)
      << log.text;
  const std::string fresh = toltest::ReadBytes(t + "UNSETUP.INI");
  EXPECT_EQ(fresh.find("VICTIM"), std::string::npos) << fresh;
  EXPECT_EQ(fresh.find("B.TXT"), std::string::npos) << "nothing of the changed record is carried over";
  EXPECT_NE(fresh.find("File1=" + t + "C.TXT\r\n"), std::string::npos) << fresh;
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "RecordSha256", kView32), toltest::Sha256Of(fresh));
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, arp, kView32);
}

// A record that cannot be written leaves the entry alone, and the details say why.
TEST(Registration, NoEntryWithoutItsRecord) {
  Install in;
  const std::string product = "TolNoRecord" + std::to_string(GetTickCount());
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  in.Script("[Title]\nUnSetupKey=" + product + "\n");
  const std::string record = in.target.Write("UNSETUP.INI", "an earlier record");
  SetFileAttributesW(Wide(record).c_str(), FILE_ATTRIBUTE_READONLY);
  in.Run({});
  SetFileAttributesW(Wide(record).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(in.run->FailureLog(), "<File> " + record + " (" + tol::SystemErrorText(ERROR_ACCESS_DENIED) + ")\r\n");
  EXPECT_EQ(ReadBytes(record), "an earlier record");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, kView32));
  EXPECT_EQ(in.view.Captions(), (std::vector<std::string>{"警告", "完了"})) << "the report comes after the record";
}

// The uninstaller is the running program's own file, whatever else the medium holds.
TEST(Registration, UninstallerCopiedOnlyWhenNewer) {
  struct Case {
    const char* what;
    bool shipped;
    int installedAge;  // seconds older than the running program; < 0: newer; 0: none installed
    bool copied;
  };
  const Case cases[] = {{"none installed", true, 0, true},
                        {"installed older", true, 3600, true},
                        {"installed newer", true, -3600, false},
                        {"no program file", false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install in;
    in.Script("[Title]\nSetup=X\n");
    std::string installed = in.windows.File("APPUNSET.EXE");
    in.medium.Write("SETUP.EXE", "another program beside the running one");
    if (c.shipped) in.globals.ProgramFile = in.medium.Write("INSTALL.EXE", "shipped");
    if (c.installedAge != 0) {
      in.windows.Write("APPUNSET.EXE", "installed");
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
      t.QuadPart -= static_cast<long long>(c.installedAge) * 10000000LL;
      FILETIME when{t.LowPart, t.HighPart};
      win32::UniqueFile h(
          CreateFileW(Wide(installed).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      SetFileTime(h.Get(), nullptr, nullptr, &when);
      h.Reset();
      SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    in.Run({});
    EXPECT_EQ(in.run->FailureLog(), "");
    if (c.copied) {
      EXPECT_EQ(ReadBytes(installed), "shipped");
      EXPECT_EQ(GetFileAttributesW(Wide(installed).c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    } else if (c.installedAge != 0) {
      EXPECT_EQ(ReadBytes(installed), "installed");
    } else {
      EXPECT_FALSE(std::filesystem::exists(Wide(installed)));
    }
    SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

struct Lines : tol::LogSink {
  std::vector<std::string> lines;
  void Append(std::string_view line) override { lines.emplace_back(line); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// The uninstall of what the install wrote, from its record, unattended; its failure lines.
std::string UninstallFromTheRecord(Install& in, tol::LogSink* log = nullptr) {
  tol::MainGlobals g;
  g.RecordPath = in.target.File("UNSETUP.INI");
  g.RecordBytes = ReadBytes(g.RecordPath);
  g.ScriptFile = in.medium.Write("UNSETUP.INI", g.RecordBytes);  // the copy that the start-up makes
  g.ScriptCopied = true;
  g.TempFolder = in.medium.File("");
  g.WindowsFolder = in.globals.WindowsFolder;
  g.SystemFolder = in.globals.SystemFolder;
  g.Unattended = true;
  ScriptedView view(ScriptedView::Unanswered::SayNo);
  g.Log.Attach(log);
  tol::UninstallRun run(g, view);
  run.Run();
  g.Log.Attach(nullptr);
  return run.FailureLog();
}

// Values, entry and record in the view of the platform, the product's details in the
// entry; the record's uninstall removes what the install made in that view.
TEST(Registration, ViewOfThePlatformFromInstallToUninstall) {
  const struct {
    tol::RegistryView view;
    REGSAM own, other;
    const char* recordView;
    const char* otherView;
  } cases[] = {{tol::RegistryView::Bits32, KEY_WOW64_32KEY, KEY_WOW64_64KEY, "View=32", "View=64"},
               {tol::RegistryView::Bits64, KEY_WOW64_64KEY, KEY_WOW64_32KEY, "View=64", "View=32"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordView);
    Install in;
    in.globals.View = c.view;
    const std::string product = "TolView" + std::to_string(GetTickCount());
    const std::string key = "SOFTWARE\\" + product;
    const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
    in.Script("[Title]\nUnSetupKey=" + product + "\n[product]\nversion=2.5.1\nPublisher=ミルテ工房\n"
              "URL=https://example.com/\nIcon=(App)\\PROG.EXE\n[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(App)\\DATA.BIN\n"
              "[Registry]\nKey1=(Local)\\" + key + "\\Settings\nName1=Path\nValue1=(Str)x\n"
              "[DeleteRegistry]\nKey1=(Local)\\" + key + "\n");
    in.medium.Write("PROG.EXE", std::string(1500, 'p'));
    in.medium.Write("DATA.BIN", std::string(1000, 'd'));
    in.Run({});
    const std::string t = in.target.File("");
    EXPECT_EQ(in.run->FailureLog(), "");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key + "\\Settings", "Path", c.own), "x");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, c.other));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, c.other));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayName", c.own), product);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", c.own), "2.5.1");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "Publisher", c.own), "ミルテ工房");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "URLInfoAbout", c.own), "https://example.com/");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", c.own), t + "PROG.EXE");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "EstimatedSize", c.own), 3u) << "2500 bytes in KB, rounded up";

    // The record says its view; changed to name the other one, it finds no fingerprint.
    std::string record = ReadBytes(t + "UNSETUP.INI");
    EXPECT_NE(record.find(std::string("[UnSetupRegistryKey]\r\nKey=") + arp + "\r\n" + c.recordView + "\r\n"),
              std::string::npos)
        << record;
    EXPECT_EQ(tol::RecordDistrust(record, t + "UNSETUP.INI"), "");
    std::string moved = record;
    moved.replace(moved.find(c.recordView), std::string(c.recordView).size(), c.otherView);
    EXPECT_EQ(tol::RecordDistrust(moved, t + "UNSETUP.INI"), "its entry (Local)" + arp + " holds no fingerprint");

    EXPECT_EQ(UninstallFromTheRecord(in), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, c.own));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, c.own));
    EXPECT_FALSE(Exists(t + "PROG.EXE"));
    EXPECT_FALSE(Exists(t));
  }
}

// Details that the script no longer names leave the entry; an icon without a path token
// is no path of the install: the entry keeps the uninstaller's.
TEST(Registration, ProductDetailsFollowTheLatestScript) {
  Install in;
  const std::string product = "TolDetails" + std::to_string(GetTickCount());
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  in.Script("[Title]\nUnSetupKey=" + product + "\n[Product]\nVersion=1.0\nPublisher=P\nURL=https://example.com/\n"
            "Icon=(App)\\PROG.EXE\n");
  in.Run({});
  ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", kView32), "1.0");
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "EstimatedSize", kView32), 0u) << "no file written";
  in.Script("[Title]\nUnSetupKey=" + product + "\n[Product]\nVersion=1.1\nIcon=C:\\PROG.EXE\n");
  Lines log;
  in.globals.Log.Attach(&log);
  in.globals.Tables.Clear();
  in.Run({});
  in.globals.Log.Attach(nullptr);
  EXPECT_EQ(in.run->FailureLog(), "");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", kView32), "1.1");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "Publisher", kView32), "<none>");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "URLInfoAbout", kView32), "<none>");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", kView32), in.windows.File("APPUNSET.EXE"));
  EXPECT_TRUE(log.Has("skipped\ticon\tC:\\PROG.EXE\tno path token; the entry shows the uninstaller's icon"))
      << ::testing::PrintToString(log.lines);
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, arp, kView32);
}

// An install over one made in the 64-bit view (as this program made every install before
// it had views) takes over its record and leaves one entry, in its own view.
TEST(Registration, ReinstallInTheOtherViewMovesTheEntry) {
  Install in;
  const std::string product = "TolMoved" + std::to_string(GetTickCount());
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  in.Script("[Title]\nUnSetupKey=" + product + "\n[CopyFile]\nFile1=(App)\\A.TXT\n");
  in.medium.Write("A.TXT", "a");
  in.globals.View = tol::RegistryView::Bits64;
  in.Run({});
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, arp, KEY_WOW64_64KEY));
  Lines log;
  in.globals.Log.Attach(&log);
  in.globals.View = tol::RegistryView::Bits32;
  in.globals.Tables.Clear();
  in.Run({});
  in.globals.Log.Attach(nullptr);
  const std::string t = in.target.File("");
  EXPECT_TRUE(log.Has("merged\trecord\t" + t + "UNSETUP.INI")) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(log.Has("deleted\tentry\t(Local)" + arp + "\tthe earlier install's, in the other registry view"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, arp, kView32));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, KEY_WOW64_64KEY));
  EXPECT_EQ(tol::RecordDistrust(ReadBytes(t + "UNSETUP.INI"), t + "UNSETUP.INI"), "");
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, arp, kView32);
}

// For all users (/ALLUSERS, or the system account): links in the places that every user
// sees, none in Send To, which has no such place; the uninstall removes the links and the
// emptied group, never the places themselves.
TEST(Registration, ShortcutsForAllUsers) {
  Install in;
  in.globals.AllUsers = true;
  const std::string product = "TolAll" + std::to_string(GetTickCount());
  in.Script("[Title]\nUnSetupKey=" + product + "\n[CopyFile]\nFile1=(App)\\PROG.EXE\n[ShortCut]\n"
            "Make1=(App)\\PROG.EXE\nName1=(Dsk)\\" + product + "\nMake2=(App)\\PROG.EXE\nName2=(Sta)\\" + product +
            "\\Tool\nMake3=(App)\\PROG.EXE\nName3=(Sup)\\" + product + "\nMake4=(App)\\PROG.EXE\nName4=(Sen)\\" +
            product + "\n");
  in.medium.Write("PROG.EXE", "program");
  Lines log;
  in.globals.Log.Attach(&log);
  tol::InstallChoices choices;
  choices.desktop = choices.startMenu = choices.startup = choices.sendTo = true;
  in.Run(choices);
  in.globals.Log.Attach(nullptr);
  EXPECT_EQ(in.run->FailureLog(), "");
  const std::string desktop = Special(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + product + ".lnk";
  const std::string group = Special(CSIDL_COMMON_PROGRAMS) + "\\" + product;
  const std::string startup = Special(CSIDL_COMMON_STARTUP) + "\\" + product + ".lnk";
  const auto& links = in.run->Lists().DeleteShortCutList;
  EXPECT_EQ(links[1], desktop);
  EXPECT_EQ(links[2], group + "\\Tool.lnk");
  EXPECT_EQ(links[3], startup);
  EXPECT_EQ(links[4], "");
  for (const std::string& link : {desktop, group + "\\Tool.lnk", startup}) EXPECT_TRUE(Exists(link)) << link;
  EXPECT_FALSE(Exists(Special(CSIDL_DESKTOPDIRECTORY) + "\\" + product + ".lnk")) << "nothing in the user's own places";
  EXPECT_FALSE(Exists(Special(CSIDL_SENDTO) + "\\" + product + ".lnk"));
  EXPECT_TRUE(log.Has("step\tshortcuts, for all users")) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(log.Has("skipped\tshortcut\t(Sen)\\" + product + "\tSend To has no all-users form"));

  EXPECT_EQ(UninstallFromTheRecord(in), "");
  for (const std::string& link : {desktop, group + "\\Tool.lnk", startup}) EXPECT_FALSE(Exists(link)) << link;
  EXPECT_FALSE(Exists(group));
  for (int place : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP})
    EXPECT_TRUE(Exists(Special(place))) << place;
}

TEST(Registration, RegistryEntriesSplitByRootToken) {
  struct Case {
    const char* entry;
    tol::RegistryRoot root;
    const char* path;
  };
  const Case cases[] = {
      {"SOFTWARE\\X", tol::RegistryRoot::CurrentUser, "SOFTWARE\\X"},
      {"(Local)\\SOFTWARE\\X\\", tol::RegistryRoot::LocalMachine, "SOFTWARE\\X"},
      {"(Class).tol", tol::RegistryRoot::ClassesRoot, ".tol"},
      {"(Users)\\.DEFAULT\\X", tol::RegistryRoot::Users, ".DEFAULT\\X"},
      {"(local)\\SOFTWARE", tol::RegistryRoot::CurrentUser, "SOFTWARE"},  // an unknown head is dropped
  };
  for (const Case& c : cases) {
    tol::RegistryKeyEntry e = tol::SplitRegistryKey(c.entry);
    EXPECT_EQ(e.root, c.root) << c.entry;
    EXPECT_EQ(e.path, c.path) << c.entry;
  }
  EXPECT_EQ(tol::ParseRegistryInteger("12"), 12);
  EXPECT_EQ(tol::ParseRegistryInteger("-7"), -7);
  EXPECT_EQ(tol::ParseRegistryInteger("$FFFFFFFF"), -1);
  EXPECT_EQ(tol::ParseRegistryInteger("abc"), 0);
  EXPECT_EQ(tol::ParseRegistryInteger("99999999999"), 0);
  EXPECT_EQ(tol::ParseRegistryInteger(""), 0);
}

HKEY RootKeyOf(tol::RegistryRoot root) {
  switch (root) {
    case tol::RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case tol::RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case tol::RegistryRoot::Users: return HKEY_USERS;
    case tol::RegistryRoot::CurrentUser: break;
  }
  return HKEY_CURRENT_USER;
}

void PutString(HKEY root, const std::string& path, const std::string& name, const std::string& text, REGSAM view) {
  win32::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, key.Put(), nullptr),
            ERROR_SUCCESS)
      << path;
  const std::wstring data = Wide(text);
  RegSetValueExW(key.Get(), Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

void DropValue(HKEY root, const std::string& path, const std::string& name, REGSAM view) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_SET_VALUE | view, key.Put()) == ERROR_SUCCESS)
    RegDeleteValueW(key.Get(), Wide(name).c_str());
}

std::string Hex8(DWORD n) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(n));
  return text;
}

struct View {
  tol::RegistryView view;
  REGSAM sam;
};
constexpr View kViews[] = {{tol::RegistryView::Bits32, KEY_WOW64_32KEY}, {tol::RegistryView::Bits64, KEY_WOW64_64KEY}};

// Each key of the table, listed in [DeleteRegistry] after the install wrote a value in it,
// in both views: at the product's own places the key goes whole; at a shared one only the
// product's value goes, another product's canary in the key stays, and a <Registry> line
// names the key that stays. In a key beside an own one a canary stays too.
TEST(Registration, ListedKeysGoWholeOnlyAtTheProductsOwnPlaces) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.sam == KEY_WOW64_32KEY ? "32-bit view" : "64-bit view");
    Install in;
    in.globals.View = v.view;
    const std::string tick = Hex8(GetTickCount() + v.sam);
    const std::string product = "TolPos" + tick, canary = "TolCanary" + tick;
    const std::string guid = "{" + tick + "-7E57-4E57-9E57-7E577E577E57}";
    struct Placed {
      std::string entry;
      bool own;
      tol::RegistryKeyEntry key;
      std::string canaryKey;
    };
    std::vector<Placed> placed;
    std::string values, listed;
    int n = 0;
    for (const auto& k : toltest::kListedKeys) {
      ++n;
      Placed p{toltest::ListedKeyEntry(k, product, guid), k.own, {}, {}};
      p.key = tol::SplitRegistryKey(p.entry);
      p.canaryKey = k.own ? p.key.path + "Beside" : p.key.path;  // a key beside an own one
      PutString(RootKeyOf(p.key.root), p.canaryKey, canary, "another product's", v.sam);
      values += "Key" + std::to_string(n) + "=" + p.entry + "\nName" + std::to_string(n) + "=" + product + "\nValue" +
                std::to_string(n) + "=(Str)ours\n";
      listed += "Key" + std::to_string(n) + "=" + p.entry + "\n";
      placed.push_back(std::move(p));
    }
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\n" + values + "[DeleteRegistry]\n" + listed);
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    for (const Placed& p : placed)
      ASSERT_EQ(RegString(RootKeyOf(p.key.root), p.key.path, product, v.sam), "ours") << p.entry;

    Lines log;
    const std::string failures = UninstallFromTheRecord(in, &log);
    std::string expected;  // the keys go from the highest number down
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
      if (!it->own) expected += "<Registry> " + it->entry + "\r\n";
    EXPECT_EQ(failures, expected);
    for (const Placed& p : placed) {
      SCOPED_TRACE(p.entry);
      const HKEY root = RootKeyOf(p.key.root);
      EXPECT_EQ(RegString(root, p.canaryKey, canary, v.sam), "another product's");
      EXPECT_EQ(RegString(root, p.key.path, product, v.sam), "<none>");
      EXPECT_EQ(KeyExists(root, p.key.path, v.sam), !p.own);
      if (!p.own)
        EXPECT_TRUE(log.Has("deleted\tregistry value\t" + std::string(tol::RootToken(p.key.root)) + p.key.path + " " +
                            product))
            << ::testing::PrintToString(log.lines);
    }
    for (const Placed& p : placed) {
      DropValue(RootKeyOf(p.key.root), p.canaryKey, canary, v.sam);
      if (p.canaryKey.find(product) != std::string::npos) toltest::DeleteTree(RootKeyOf(p.key.root), p.canaryKey, v.sam);
      const std::size_t mine = p.key.path.find(product);  // the product's keys within shared ones
      if (mine != std::string::npos)
        toltest::DeleteTree(RootKeyOf(p.key.root), p.key.path.substr(0, p.key.path.find('\\', mine)), v.sam);
    }
  }
}

// A shared key that the install created goes once it holds nothing more, with the keys
// that the install made below it; one that another product wrote into meanwhile stays.
TEST(Registration, ASharedKeyTheInstallMadeGoesOnceEmpty) {
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "another product wrote into it" : "nobody else wrote into it");
    Install in;
    const std::string product = "TolMade" + Hex8(GetTickCount() + written);
    const std::string key = "Control Panel\\" + product;
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\nKey1=(Cuser)\\" + key + "\\Deep\nName1=A\nValue1=a\n"
              "[DeleteRegistry]\nKey1=(Cuser)\\" + key + "\n");
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    if (written) PutString(HKEY_CURRENT_USER, key, "Other", "another product's", 0);
    Lines log;
    EXPECT_EQ(UninstallFromTheRecord(in, &log), written ? "<Registry> (Cuser)\\" + key + "\r\n" : "");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Deep"));
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), written);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Control Panel"));
    EXPECT_TRUE(log.Has("deleted\tregistry\t(Cuser)" + key + "\\Deep\tcreated by the install, now empty"))
        << ::testing::PrintToString(log.lines);
    toltest::DeleteTree(HKEY_CURRENT_USER, key);
  }
}

// An install in one view, then one in the other into the same folder, then the uninstall:
// the first install's keys, values and entry go in their own view, nothing stays.
TEST(Registration, ReinstallAcrossViewsLeavesNothingBehind) {
  for (const View& first : kViews) {
    const View& second = first.sam == KEY_WOW64_32KEY ? kViews[1] : kViews[0];
    SCOPED_TRACE(first.sam == KEY_WOW64_32KEY ? "32 then 64" : "64 then 32");
    Install in;
    const std::string product = "TolAcross" + Hex8(GetTickCount() + first.sam);
    const std::string arp = tol::UninstallEntryKeyPath(product);
    const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    PutString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, "another product's", first.sam);
    PutString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, "another product's", second.sam);
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\nKey1=(Local)\\SOFTWARE\\" + product +
              "\nName1=A\nValue1=a\nKey2=(Local)\\" + run + "\nName2=" + product + "\nValue2=start\n"
              "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\" + product + "\nKey2=(Local)\\" + run + "\n");
    in.globals.View = first.view;
    in.Run({});
    in.globals.View = second.view;
    in.globals.Tables.Clear();
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    for (const View& v : kViews) {
      ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + product, v.sam));
      ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, run, product, v.sam), "start");
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, first.sam)) << "one entry, in the second install's view";
    EXPECT_EQ(UninstallFromTheRecord(in), "<Registry> (Local)\\" + run + "\r\n<Registry> (Local)\\" + run + "\r\n");
    for (const View& v : kViews) {
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + product, v.sam));
      EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, run, product, v.sam), "<none>");
      EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, v.sam), "another product's");
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, v.sam));
      DropValue(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, v.sam);
    }
    EXPECT_FALSE(Exists(in.target.File("")));
  }
}

// A reinstall under another entry name: the earlier entry goes once the new one is
// written, in either view, and the uninstall leaves no entry.
TEST(Registration, ARenamedEntryReplacesTheEarlierOne) {
  for (const View& first : kViews) {
    SCOPED_TRACE(first.sam == KEY_WOW64_32KEY ? "first in the 32-bit view" : "first in the 64-bit view");
    Install in;
    const std::string tick = Hex8(GetTickCount() + first.sam);
    const std::string before = tol::UninstallEntryKeyPath("TolOldName" + tick);
    const std::string after = tol::UninstallEntryKeyPath("TolNewName" + tick);
    in.Script("[Title]\nUnSetupKey=TolOldName" + tick + "\n");
    in.globals.View = first.view;
    in.Run({});
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, before, first.sam));
    in.Script("[Title]\nUnSetupKey=TolNewName" + tick + "\n");
    in.globals.View = tol::RegistryView::Bits32;
    in.globals.Tables.Clear();
    Lines log;
    in.globals.Log.Attach(&log);
    in.Run({});
    in.globals.Log.Attach(nullptr);
    ASSERT_EQ(in.run->FailureLog(), "");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, after, kView32));
    for (const View& v : kViews) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, before, v.sam));
    EXPECT_TRUE(log.Has("deleted\tentry\t(Local)" + before +
                        (first.sam == kView32 ? "\tthe earlier install's, under its earlier name"
                                              : "\tthe earlier install's, in the other registry view")))
        << ::testing::PrintToString(log.lines);
    EXPECT_EQ(UninstallFromTheRecord(in), "");
    for (const View& v : kViews) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, after, v.sam));
  }
}

// Two products with the same entry name in two folders: the second registers under a name
// of its own; each uninstall removes its own product and entry and leaves the other's.
TEST(Registration, AnotherFoldersEntryIsNeverTakenOver) {
  const std::string name = "TolSameName" + Hex8(GetTickCount());
  const std::string first = tol::UninstallEntryKeyPath(name), second = tol::UninstallEntryKeyPath(name + " (2)");
  Install a, b;
  for (Install* in : {&a, &b}) {
    in->Script("[Title]\nUnSetupKey=" + name + "\n[CopyFile]\nFile1=(App)\\A.TXT\n");
    in->medium.Write("A.TXT", "a");
  }
  a.Run({});
  Lines log;
  b.globals.Log.Attach(&log);
  b.Run({});
  b.globals.Log.Attach(nullptr);
  ASSERT_EQ(b.run->FailureLog(), "");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, first, "InstallLocation", kView32), a.target.File(""));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, second, "InstallLocation", kView32), b.target.File(""));
  EXPECT_TRUE(log.Has("renamed\tentry\t(Local)" + second + "\t(Local)" + first +
                      " is another product's entry, which stays"))
      << ::testing::PrintToString(log.lines);
  // A reinstall of the second finds its own entry again.
  b.globals.Tables.Clear();
  b.Run({});
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, tol::UninstallEntryKeyPath(name + " (3)"), kView32));

  EXPECT_EQ(UninstallFromTheRecord(b), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, second, kView32));
  EXPECT_TRUE(Exists(a.target.File("A.TXT")));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, first, "InstallLocation", kView32), a.target.File(""));
  EXPECT_EQ(UninstallFromTheRecord(a), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, first, kView32));
  EXPECT_FALSE(Exists(a.target.File("A.TXT")));
  EXPECT_FALSE(Exists(b.target.File("A.TXT")));
}

}  // namespace
