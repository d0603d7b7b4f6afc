// The links of the install run, headless under Wine: where they go, how the platform's own
// link object reads them, and that a link planted on their way is never written through.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "links.h"
#include "scripted_install.h"
#include "system_probe.h"
#include "wide.h"
#include "win32/edge.h"

namespace {

using toltest::Exists;
using toltest::Install;
using toltest::Lines;
using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::Special;
using toltest::Wide;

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

TEST(Links, ShortcutsInTheTickedPlaces) {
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
TEST(Links, LinksAsTheShellReadsThem) {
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
    if (target.find("NOTHERE") != std::string::npos) {
      EXPECT_EQ(_stricmp(linkTarget.c_str(), target.c_str()), 0) << link << " -> " << linkTarget;
    }
    EXPECT_EQ(_stricmp(workingFolder.c_str(), t.c_str()), 0) << workingFolder;
    DeleteFileW(Wide(link).c_str());
  }
}

// Links planted where the links go: one in place of a link's name, pointing at a file of
// somebody else's, and one in place of a Start-menu group, pointing at a folder. Neither
// is written through nor removed: both links are failures, and what they point to stays.
TEST(Links, LinksNeverWriteThroughAPlantedLink) {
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

// For all users (/ALLUSERS, or the system account): links in the places that every user
// sees, none in Send To, which has no such place; the uninstall removes the links and the
// emptied group, never the places themselves.
TEST(Links, ShortcutsForAllUsers) {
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

}  // namespace
