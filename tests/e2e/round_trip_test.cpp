// Install through the real window, then uninstall by the exact command that the Add/Remove
// Programs entry holds, and check what remains.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/scenario.h"
#include "win/system_probe.h"
#include "win/wide.h"

namespace {

constexpr int kWait = 30000;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;


// A timeout becomes nullptr, which the caller has to check before it looks for children.
HWND MainWindow(const e2e::Process& p, const std::string& caption) {
  auto w = scenario::WaitForMainWindow(p.Id(), caption, kWait);
  return w.value_or(nullptr);
}

// ASSERT macros need a void function, so the text goes out through a pointer. A failed one leaves
// this helper only, not the calling test.
void Answer(const e2e::Process& p, const std::string& caption, int answer, std::string* text = nullptr) {
  auto box = e2e::WaitForMessageBox(p.Id(), kWait);
  ASSERT_TRUE(box.has_value()) << "waiting for " << caption;
  EXPECT_EQ(box->caption, caption);
  if (text) *text = box->text;
  ASSERT_TRUE(e2e::AnswerMessageBox(*box, answer));
}

TEST(RoundTrip, InstallThenUninstallByTheRegisteredCommand) {
  // The tick goes into the product name, the folder and both library names, so leftovers of an
  // earlier run do not pass for results of this one.
  const std::string tick = std::to_string(GetTickCount());
  const std::string product = "TolRound" + tick;
  const std::string target = "C:\\Tol Round " + tick + "\\";  // blanks in the record's path
  // (Sys) of a script without a platform: the system folder of 32-bit programs.
  const std::string sys = Special(CSIDL_SYSTEMX86) + "\\";
  scenario::Medium medium;
  // The script has one file for each way of removal that the end of the test checks: F.TXT (/F)
  // and the unmarked N.TXT go, the /C files depend on an answer, L.TXT (/L) stays. The two
  // libraries repeat this for the system folder, where the unmarked one stays. Two registry keys
  // are written but [DeleteRegistry] names just the first, so the second must survive.
  medium.WriteScript("[Title]\nSetup=" + product + "\n[MakeFolder]\nFolder1=(App)\\DATA\nFolder2=(App)\\DATA\\SUB\n"
                     "[CopyFile]\nFile1=(App)\\F.TXT,/F\nFile2=(App)\\DATA\\C1.TXT,/C\nFile3=(App)\\DATA\\C2.TXT,/C\n"
                     "File4=(App)\\DATA\\SUB\\L.TXT,/L\nFile5=(App)\\N.TXT\nFile6=(App)\\README.TX_\n"
                     "File7=(Sys)\\TOL" + tick + ".DLL\nFile8=(Sys)\\TOLC" + tick + ".DLL,/C\n"
                     "[ShortCut]\nMake1=(App)\\F.TXT\nName1=(Dsk)\\" + product + "\nMake2=(App)\\F.TXT\nName2=(Sta)\\" +
                     product + "\\Tool\nMake3=(App)\\F.TXT\nName3=(Sup)\\" + product + "\nMake4=(App)\\F.TXT\nName4=(Sen)\\" +
                     product + "\n[Registry]\nKey1=(Cuser)\\Software\\" + product + "\\Sub\nName1=V\nValue1=(Int)1\n"
                     "Key2=(Cuser)\\Software\\" + product + "Kept\nName2=V\nValue2=x\n"
                     "[DeleteRegistry]\nKey1=(Cuser)Software\\" + product + "\n");
  for (const char* name : {"F.TXT", "C1.TXT", "C2.TXT", "L.TXT", "N.TXT"}) medium.WriteText(name, name);
  medium.WriteText("TOL" + tick + ".DLL", "library");
  medium.WriteText("TOLC" + tick + ".DLL", "library");
  // This file comes ready-made from the fixtures folder, and the install must turn it into
  // README.TXT. If the variable is unset the folder part is empty, and a failed copy stops the
  // test here.
  ASSERT_TRUE(CopyFileW(Wide(scenario::PathFromEnvironment("TOL_LZ_FIXTURES") + "\\README.TX_").c_str(),
                        Wide(medium.Path("README.TX_")).c_str(), FALSE));

  // The install, with every place ticked.
  {
    e2e::Process setup = e2e::Process::Start(medium.SetupExe(), {});
    HWND main = MainWindow(setup, product);
    ASSERT_NE(main, nullptr);
    std::optional<e2e::Control> start;
    // The lambda stores each lookup in start, so after the wait start holds the control as it was
    // seen enabled and its handle can be clicked.
    ASSERT_TRUE(e2e::WaitUntil([&] { return (start = e2e::FindChild(main, "Button", "セットアップ開始(&S)")) && start->enabled; }, kWait));
    // The edit box is recognised by the default folder it shows, so it has to be looked up before
    // the text is replaced, and the target typed before the start button is clicked.
    auto folder = e2e::FindChild(main, "Edit", "C:\\Program Files\\");
    ASSERT_TRUE(folder && e2e::TypeText(folder->hwnd, target));
    ASSERT_TRUE(e2e::Click(start->hwnd));
    Answer(setup, "フォルダ作成", IDYES);
    Answer(setup, "完了", IDOK);
    DWORD code = 99;
    ASSERT_TRUE(setup.WaitExit(kWait, &code));
  }
  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  // The 32-bit view is named explicitly; without the flag, a 64-bit test process would read the
  // other view of HKEY_LOCAL_MACHINE.
  const std::string command = RegString(HKEY_LOCAL_MACHINE, arp, "UninstallString", KEY_WOW64_32KEY);
  // The record's path must stand in quotes because the target folder contains blanks. The same
  // string is run unchanged below, so this comparison also fixes what gets started.
  ASSERT_EQ(command, Special(CSIDL_WINDOWS) + "\\APPUNSET.EXE \"" + target + "UNSETUP.INI\"");
  ASSERT_TRUE(Exists(target + "README.TXT"));
  const std::string desktopLink = Special(CSIDL_DESKTOPDIRECTORY) + "\\" + product + ".lnk";
  const std::string groupFolder = Special(CSIDL_PROGRAMS) + "\\" + product;
  ASSERT_TRUE(Exists(desktopLink) && Exists(groupFolder + "\\Tool.lnk"));

  // The uninstall, started exactly as the Add/Remove Programs entry starts it.
  std::string details;
  {
    e2e::Process uninstall = e2e::Process::StartCommandLine(command);
    DWORD pid = uninstall.Id();
    auto main = scenario::WaitForMainWindow(pid, product, kWait);
    ASSERT_TRUE(main.has_value());
    std::optional<e2e::Control> start;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (start = e2e::FindChild(*main, "Button", "アンセットアップ開始(&S)")) && start->enabled; }, kWait));
    ASSERT_TRUE(e2e::Click(start->hwnd));
    // The three boxes share one caption, so the answers are matched by order alone, which is the
    // order of the /C files in the script. Moving one of those lines means moving its answer too.
    for (int answer : {IDYES, IDNO, IDNO}) {  // C1 yes, C2 no, the ,/C library no
      auto box = e2e::WaitForMessageBox(pid, kWait);
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->caption, "ファイル削除の確認");
      ASSERT_TRUE(e2e::AnswerMessageBox(*box, answer));
    }
    auto box = e2e::WaitForMessageBox(pid, kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "警告");
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDYES));
    // Finding the frame is not enough: its visible flag is what tells that the window has reached
    // this state.
    ASSERT_TRUE(e2e::WaitUntil([&] {
      auto frame = e2e::FindChild(*main, "Button", "削除処理失敗\u3000詳細表示");
      return frame && frame->visible;
    }, kWait));
    // The list is told from other edit boxes by its first character, as its lines begin with a tag
    // such as <File>.
    for (const auto& c : e2e::Children(*main))
      if (c.className == "Edit" && c.visible && c.text.rfind("<", 0) == 0) details = c.text;
    scenario::SaveScreenshot(nullptr, "uninstall-details");
    // The completion box is awaited only after this click, so the details have to be read before
    // it.
    auto goOn = e2e::FindChild(*main, "Button", "続行(&C)");
    ASSERT_TRUE(goOn && e2e::Click(goOn->hwnd));
    box = e2e::WaitForMessageBox(pid, kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "完了");
    EXPECT_EQ(box->text, "アンセットアップを完了しました．");
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDOK));
    DWORD code = 99;
    EXPECT_TRUE(uninstall.WaitExit(kWait, &code));
    // Files kept by an answer or a mark do not count as failure: the exit code is still 0.
    EXPECT_EQ(code, 0u);
  }

  // Files come first, then folders from the inside out: SUB still holds L.TXT, DATA holds C2.TXT
  // and SUB, and the target holds DATA. L.TXT and the unmarked library stay as well but are not
  // expected in the list.
  EXPECT_EQ(details, "<File> " + target + "DATA\\C2.TXT\r\n<File> " + sys + "TOLC" + tick + ".DLL\r\n<Folder> " +
                         target + "DATA\\SUB\\\r\n<Folder> " + target + "DATA\\\r\n<SetupFolder> " + target + "\r\n");
  // What remains.
  EXPECT_TRUE(Exists(Special(CSIDL_WINDOWS) + "\\APPUNSET.EXE"));
  EXPECT_TRUE(Exists(target + "DATA\\SUB\\L.TXT"));
  EXPECT_TRUE(Exists(target + "DATA\\C2.TXT"));
  EXPECT_TRUE(Exists(sys + "TOL" + tick + ".DLL")) << "an unmarked library in the System folder";
  EXPECT_TRUE(Exists(sys + "TOLC" + tick + ".DLL")) << "answered No";
  // These two folders are shared with other programs, so just the product's link in each may go,
  // as checked further down.
  EXPECT_TRUE(Exists(Special(CSIDL_STARTUP)));
  EXPECT_TRUE(Exists(Special(CSIDL_SENDTO)));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\" + product + "Kept"));
  // What is gone.
  for (const char* gone : {"F.TXT", "N.TXT", "README.TXT", "DATA\\C1.TXT", "UNSETUP.INI"})
    EXPECT_FALSE(Exists(target + gone)) << gone;
  // The links are checked in all four places that the script names: desktop, Start menu, Startup
  // and SendTo.
  EXPECT_FALSE(Exists(desktopLink));
  EXPECT_FALSE(Exists(groupFolder)) << "the emptied Start-menu group";
  EXPECT_FALSE(Exists(Special(CSIDL_STARTUP) + "\\" + product + ".lnk"));
  EXPECT_FALSE(Exists(Special(CSIDL_SENDTO) + "\\" + product + ".lnk"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + product));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, KEY_WOW64_32KEY));
  EXPECT_FALSE(Exists(scenario::TempFolder() + "UNSETUP.INI"));

  // Leave the prefix as it was.
  std::filesystem::remove_all(Wide(target));
  // The test itself removes both libraries and the kept key, since the uninstall is expected to
  // leave them.
  DeleteFileW(Wide(sys + "TOL" + tick + ".DLL").c_str());
  DeleteFileW(Wide(sys + "TOLC" + tick + ".DLL").c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide("Software\\" + product + "Kept").c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, Wide("Software\\" + product + "Kept").c_str());
}

}  // namespace
