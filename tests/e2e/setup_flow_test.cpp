// The main window's states outside the runs, from scripts on a medium.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "e2e/driver.h"
#include "e2e/medium.h"
#include "e2e/scenario.h"
#include "win/sha256.h"
#include "win/wide.h"

namespace {

// Starts the setup program from a temporary medium and checks what its main window shows before a
// run: caption, message label, folder, check boxes and buttons. A test writes its script or record
// to the medium first, because the program gets them at its start, then makes a RunningSetup,
// which starts the process and looks for the two windows. The constructor only leaves a null
// handle when a window does not come, so each test asserts on `main` before it goes on. Lookups go
// by class and text, so finding a control also checks its text. The tests end the program through
// its close question, or by a run that ends itself, and expect exit code 0.
constexpr int kWait = 15000;
// Without the carriage return that ends the label's text; the comparisons add it.
const std::string kScriptMissing = "セットアップ・アンセットアップ情報ファイルが見つかりません．";

// The setup program started from a medium, with its two windows found.
class RunningSetup {
 public:
  RunningSetup(const std::string& exe, const std::vector<std::string>& args) : process(e2e::Process::Start(exe, args)) {
    // Both windows belong to the same process, so the main window is told apart as the visible
    // TolForm whose caption is not the background window's.
    auto found = e2e::WaitForWindow(
        process.Id(),
        [](HWND h) {
          return IsWindowVisible(h) && e2e::ClassName(h) == "TolForm" &&
                 e2e::WindowText(h) != "Tollik Version1.41(Build:0777)";
        },
        kWait);
    // ASSERT_ macros return from their function and cannot be used in a constructor, so a timeout
    // just leaves the handle null for the test to check.
    if (found) main = *found;
    auto back = e2e::WaitForWindow(
        process.Id(), [](HWND h) { return e2e::WindowText(h) == "Tollik Version1.41(Build:0777)"; }, kWait);
    // The local optional hides the member of the same name, hence `this->`.
    if (back) this->back = *back;
  }

  // Waits until the control exists, not until it is visible or enabled. The result holds the
  // states as they were at the lookup, so a test that waits for a change calls Find again in its
  // condition. A control that never comes is a non-fatal failure and gives an empty Control.
  e2e::Control Find(const std::string& className, const std::string& text) {
    std::optional<e2e::Control> c;
    // The condition also stores its last lookup in `c`, so the control that ended the wait is the
    // one returned.
    e2e::WaitUntil([&] { return (c = e2e::FindChild(main, className, text)).has_value(); }, kWait);
    if (!c) {
      ADD_FAILURE() << "no " << className << " [" << text << "]; there are:";
      // Lists what is there instead, which shows a changed caption or the wrong state at once.
      for (const auto& child : e2e::Children(main)) ADD_FAILURE() << child.className << " [" << child.text << "]";
      return {};
    }
    return *c;
  }
  // The message label: the label at the top of the message group.
  std::string Message() {
    // The label's text is what the tests want to know, so it is found by its place in its
    // container: 8, 16 in 96-DPI pixels, scaled to this display.
    for (const auto& c : e2e::Children(main))
      if (c.className == "Static" && c.clientRectInParent.left == scenario::Scaled(8) &&
          c.clientRectInParent.top == scenario::Scaled(16))
        return c.text;
    // Differs from an empty label, so a missing label cannot pass for one without text.
    return "<none>";
  }
  // Reads the label on the background window, which takes the script's title; the window's own
  // caption is the version text it was found by.
  std::string BackTitle() { return e2e::WindowText(e2e::Children(back).at(0).hwnd); }
  // The caption includes the `&` of the access key. A fatal failure here leaves only Click; the
  // calling test goes on.
  void Click(const std::string& caption) { ASSERT_TRUE(e2e::Click(Find("Button", caption).hwnd)) << caption; }
  // End through the close question: answer No first (nothing changes), then Yes.
  void EndWithQuestion(const std::string& endCaption) {
    Click(endCaption);
    auto box = e2e::WaitForMessageBox(process.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "終了確認");
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDNO));
    // No must leave the program running, and the second click below must bring the question up
    // again.
    EXPECT_TRUE(process.Running());
    Click(endCaption);
    // The second question is a new message box, so it is waited for anew and the first one's data
    // is not used again.
    box = e2e::WaitForMessageBox(process.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, IDYES));
    ExpectExit();
  }
  void ExpectExit() {
    // Starts at a value other than the expected 0, so that 0 can only come from WaitExit.
    DWORD code = 99;
    ASSERT_TRUE(process.WaitExit(kWait, &code));
    EXPECT_EQ(code, 0u);
  }

  // Set in the initializer list, before the constructor's body uses its process id to look for the
  // windows.
  e2e::Process process;
  HWND main = nullptr;
  HWND back = nullptr;
};

// The order counts: the ready-to-install test pairs these by index with its list of expected
// states.
const char* const kShortcutBoxes[] = {"「デスクトップ」へ作成する．", "「スタートメニュー」へ作成する．",
                                      "「スタートアップ」へ作成する．", "「送る」へ作成する．"};

TEST(SetupFlow, MissingScriptGivesTheErrorState) {
  scenario::Medium medium;  // no SETUP.INI
  RunningSetup setup(medium.SetupExe(), {});
  ASSERT_NE(setup.main, nullptr);
  // The caption tells the state: plain 終了 belongs to the error state, while the ready states say
  // セットアップ終了 or アンセットアップ終了. Once it is found, the checks below need no wait of their own.
  e2e::Control end = setup.Find("Button", "終了(&E)");
  EXPECT_TRUE(end.enabled);
  EXPECT_EQ(setup.Message(), kScriptMissing + "\r");
  EXPECT_EQ(e2e::WindowText(setup.main), "Tollik");
  EXPECT_EQ(setup.BackTitle(), "");
  e2e::Control start = setup.Find("Button", "セットアップ開始(&S)");
  EXPECT_TRUE(start.visible);
  EXPECT_FALSE(start.enabled);
  // The default folder stays in the field although it cannot be edited.
  EXPECT_EQ(setup.Find("Edit", "C:\\Program Files\\").enabled, false);
  for (const char* box : kShortcutBoxes) EXPECT_FALSE(setup.Find("Button", box).enabled) << box;

  // The Close command of the system menu is greyed from the start-up on.
  UINT state = GetMenuState(GetSystemMenu(setup.main, FALSE), SC_CLOSE, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_GRAYED);
  setup.EndWithQuestion("終了(&E)");
}

TEST(SetupFlow, ReadmeThenContinueToReadyToInstall) {
  scenario::Medium medium;
  // Covers one of each: a read-me path with a leading backslash, taken from the medium, a folder
  // with a placeholder, two message lines, and a shortcut name with two places in it.
  medium.WriteScript(
      "[Title]\nSetup=ミルテ セットアップ\n[Readme]\nFile=\\DOCS\\README.TXT\nTitle=ミルテについて\n"
      "[DefaultFolder]\nFolder=(Prg)\\Myrte\n[TopMessage]\nMessage1=一行目\nMessage2=二行目\n"
      "[ShortCut]\nName1=(Dsk)\\ミルテ\nName7=(Sen)(Sta)\\ミルテ\n");
  std::filesystem::create_directory(toltest::Wide(medium.Path("DOCS")));
  medium.WriteText("DOCS\\README.TXT", "ミルテ　バージョン 1.0\n\nありがとうございます．\n");
  RunningSetup setup(medium.SetupExe(), {});
  ASSERT_NE(setup.main, nullptr);

  // The frame has the window class Button and takes its caption from the read-me's Title. Its
  // handle is kept to see it hidden later.
  e2e::Control frame = setup.Find("Button", "ミルテについて");
  EXPECT_TRUE(frame.visible);
  // The result is not needed: Find itself fails when no Edit has this text, with \r\n at the line
  // ends.
  setup.Find("Edit", "ミルテ\u3000バージョン 1.0\r\n\r\nありがとうございます．\r\n");
  EXPECT_TRUE(setup.Find("Button", "セットアップ続行(&C)").enabled);
  EXPECT_TRUE(setup.Find("Button", "セットアップ終了(&E)").enabled);
  EXPECT_EQ(e2e::WindowText(setup.main), "ミルテ セットアップ");
  EXPECT_EQ(setup.BackTitle(), "ミルテ セットアップ");
  scenario::SaveScreenshot(nullptr, "setup-readme");
  // The setup page lies under the read-me, made before or after the window first showed:
  // at the browse button's place the read-me is on top, and the page once it has gone.
  e2e::Control browse = setup.Find("Button", "参照(&R)");
  // The middle of the browse button in screen coordinates, turned into the main window's client
  // coordinates because ChildWindowFromPointEx expects those.
  POINT spot{(browse.rect.left + browse.rect.right) / 2, (browse.rect.top + browse.rect.bottom) / 2};
  ScreenToClient(setup.main, &spot);
  // This call looks at direct children only and skips hidden ones, so it names the topmost visible
  // container at the spot.
  EXPECT_EQ(ChildWindowFromPointEx(setup.main, spot, CWP_SKIPINVISIBLE), frame.hwnd);

  setup.Click("セットアップ続行(&C)");
  ASSERT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "セットアップ開始(&S)").enabled; }, kWait));
  // Five message lines, each ended by \r: two with text and three empty ones.
  EXPECT_EQ(setup.Message(), "一行目\r二行目\r\r\r\r");
  EXPECT_FALSE(IsWindowVisible(frame.hwnd));
  // With the read-me hidden, the same spot gives the button's container, not the button, as only
  // direct children count.
  EXPECT_EQ(ChildWindowFromPointEx(setup.main, spot, CWP_SKIPINVISIBLE), GetParent(browse.hwnd));
  // (Prg)\Myrte with the placeholder filled in and a backslash added at the end.
  e2e::Control folder = setup.Find("Edit", "C:\\Program Files\\Myrte\\");
  EXPECT_TRUE(folder.enabled);
  EXPECT_TRUE(setup.Find("Button", "参照(&R)").enabled);
  EXPECT_TRUE(setup.Find("Button", "自動的に上書きする．").enabled);
  // Name1 switches on box 0 by (Dsk); Name7 switches on box 1 by (Sta) and box 3 by (Sen). Nothing
  // names the start-up folder, so box 2 stays off.
  const bool enabled[] = {true, true, false, true};  // (Dsk); (Sta) and (Sen) in one name
  for (int i = 0; i < 4; ++i) {
    e2e::Control box = setup.Find("Button", kShortcutBoxes[i]);
    EXPECT_EQ(box.enabled, enabled[i]) << kShortcutBoxes[i];
    // Holds for the disabled box too: being disabled does not clear its check mark.
    EXPECT_EQ(box.checkState, BST_CHECKED);
  }
  // The button exists in install mode as well, so finding it proves nothing; only its visibility
  // does.
  EXPECT_FALSE(IsWindowVisible(setup.Find("Button", "アンセットアップ開始(&S)").hwnd));
  scenario::SaveScreenshot(nullptr, "setup-ready-install");

  // Typing a folder is taken: the run asks about that folder.
  ASSERT_TRUE(e2e::TypeText(folder.hwnd, "D:\\Elsewhere\\"));
  // The whole text must match, so the typed folder has replaced the old one and was not added to
  // it.
  EXPECT_EQ(e2e::WindowText(folder.hwnd), "D:\\Elsewhere\\");
  setup.Click("セットアップ開始(&S)");
  // Answering No to creating the folder gives up the install, so the next box is the closing
  // notice and takes OK.
  for (int answer : {IDNO, IDOK}) {  // the folder question, then the notice that ends the run
    auto box = e2e::WaitForMessageBox(setup.process.Id(), kWait);
    ASSERT_TRUE(box.has_value());
    if (answer == IDNO) {
      EXPECT_EQ(box->text, "D:\\Elsewhere\\\r\rこのフォルダは存在しません．\r作成してもよろしいですか？");
    }
    ASSERT_TRUE(e2e::AnswerMessageBox(*box, answer));
  }
  // The run ends the program by itself, so there is no close question, and giving up still counts
  // as exit code 0.
  setup.ExpectExit();
}

TEST(SetupFlow, WelcomeTextRules) {
  struct Case {
    const char* script;
    std::string message;
  };
  const Case cases[] = {
      {"[Title]\nSetup=A\n", "セットアップを行います．"},
      {"[TopMessage]\nMessage1=\nMessage3=真ん中\nMessage6=読まれない\n", "\r\r真ん中\r\r\r"},
  };
  for (const Case& c : cases) {
    // Names the script in each failure, since both cases share the checks below.
    SCOPED_TRACE(c.script);
    scenario::Medium medium;
    medium.WriteScript(c.script);
    RunningSetup setup(medium.SetupExe(), {});
    ASSERT_NE(setup.main, nullptr);
    ASSERT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "セットアップ開始(&S)").enabled; }, kWait));
    EXPECT_EQ(setup.Message(), c.message);
    // Neither script has a [ShortCut] section, so no box can be chosen.
    for (const char* box : kShortcutBoxes) EXPECT_FALSE(setup.Find("Button", box).enabled) << box;
    // Ends this case's program before the next case starts it from a new medium.
    setup.EndWithQuestion("セットアップ終了(&E)");
  }
}

// An uninstall record as an install leaves it: in its setup folder, naming its entry, whose
// fingerprint matches the record's bytes (unless `fingerprint` says otherwise).
std::string TrustedRecord(scenario::Medium& medium, const std::string& entry, const std::string& body,
                          const std::string& fingerprint = "") {
  const std::string folder = medium.Path("");
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + entry;
  // The record must be complete before the fingerprint is taken: the folder and key lines are part
  // of the bytes.
  medium.WriteText(
      "UNSETUP.INI", body + "[SetupFolder]\nFolder=" + folder + "\n[UnSetupRegistryKey]\nKey=" + key + "\n");
  // Hashes the bytes read back from the file, not the string, so it fits whatever WriteText put on
  // the medium.
  const std::string hash = fingerprint.empty() ? toltest::Sha256Of(toltest::ReadBytes(medium.Path("UNSETUP.INI")))
                                               : fingerprint;
  const std::wstring value = toltest::Wide(hash);
  // Creates the key if needed. The size is in bytes and counts the closing null: 64 characters
  // give 65 * 2 = 130.
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, toltest::Wide(key).c_str(), L"RecordSha256", REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  return key;
}

TEST(SetupFlow, UninstallModeWorksOnACopyOfTheRecord) {
  scenario::Medium medium;
  medium.WriteScript("[Title]\nSetup=インストールの題\n");  // not read in uninstall mode
  // The tick count keeps the entry's name apart from those of other runs.
  const std::string key = TrustedRecord(medium, "TolFlow" + std::to_string(GetTickCount()),
                                        "[Title]\nSetup=ミルテ\nUnSetup=ミルテの削除\n[DefaultFolder]\nFolder=(Win)\\X\n"
                                        "[ShortCut]\nName1=(Dsk)\\ミルテ\n[TopMessage]\nMessage1=読まれない\n");
  const std::string copy = scenario::TempFolder() + "UNSETUP.INI";
  // Removes a copy left by an earlier run, so that the one found below was made by this start.
  DeleteFileW(toltest::Wide(copy).c_str());
  RunningSetup setup(medium.SetupExe(), {medium.Path("UNSETUP.INI")});
  ASSERT_NE(setup.main, nullptr);
  ASSERT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "アンセットアップ開始(&S)").enabled; }, kWait));
  EXPECT_EQ(e2e::WindowText(setup.main), "ミルテの削除");
  EXPECT_EQ(setup.BackTitle(), "ミルテの削除");
  // The built-in uninstall text: the record's own [TopMessage] is not used.
  EXPECT_EQ(setup.Message(),
            "アンセットアップ（アンインストール）を行います．\r\r"
            "開始するには，「アンセットアップ開始（Ｓ）」を選択してください．");
  EXPECT_FALSE(setup.Find("Edit", "C:\\windows\\X\\").enabled);
  EXPECT_FALSE(setup.Find("Button", "参照(&R)").enabled);
  // Off although the record names a desktop shortcut: uninstalling offers no choice of places.
  for (const char* box : kShortcutBoxes) EXPECT_FALSE(setup.Find("Button", box).enabled) << box;
  EXPECT_FALSE(IsWindowVisible(setup.Find("Button", "セットアップ開始(&S)").hwnd));
  EXPECT_NE(GetFileAttributesW(toltest::Wide(copy).c_str()), INVALID_FILE_ATTRIBUTES);
  scenario::SaveScreenshot(nullptr, "setup-ready-uninstall");

  setup.EndWithQuestion("アンセットアップ終了(&E)");
  // EndWithQuestion has waited for the process to end, so the deletion is already over.
  EXPECT_EQ(GetFileAttributesW(toltest::Wide(copy).c_str()), INVALID_FILE_ATTRIBUTES) << "copy deleted";
  // The entry lies outside the medium, so the test deletes it itself. The results are ignored, as
  // the key may already be gone.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, toltest::Wide(key).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, toltest::Wide(key).c_str());
}

// A record that its entry's fingerprint does not vouch for starts nothing: the start-up
// error state says so on a line of its own.
TEST(SetupFlow, AChangedRecordIsRefusedAtTheStart) {
  scenario::Medium medium;
  medium.WriteScript("[Title]\nSetup=X\n");
  // A given fingerprint goes into the entry as it is, not taken from the record's bytes, so the
  // two do not match.
  const std::string key = TrustedRecord(medium, "TolFlowChanged" + std::to_string(GetTickCount()),
                                        "[Title]\nUnSetup=ミルテの削除\n[DeleteFile]\nFile1=C:\\VICTIM.TXT\n",
                                        std::string(64, '0'));
  RunningSetup setup(medium.SetupExe(), {medium.Path("UNSETUP.INI")});
  ASSERT_NE(setup.main, nullptr);
  ASSERT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "終了(&E)").enabled; }, kWait));
  EXPECT_EQ(setup.Message(), "アンセットアップ情報ファイルが書き換えられているか，このプログラムのものではありません．\r");
  EXPECT_FALSE(setup.Find("Button", "アンセットアップ開始(&S)").enabled);
  scenario::SaveScreenshot(nullptr, "setup-record-refused");
  setup.EndWithQuestion("終了(&E)");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, toltest::Wide(key).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, toltest::Wide(key).c_str());
}

TEST(SetupFlow, RecordNameDecidesTheModeExactly) {
  scenario::Medium medium;
  medium.WriteScript("[Title]\nSetup=インストール\n");
  // Windows file names ignore case, so only the spelling of the argument differs from the real
  // record name.
  medium.WriteText("unsetup.ini", "[Title]\nUnSetup=削除\n");
  // A lower-case record name means install mode on the script next to the program.
  {
    RunningSetup setup(medium.SetupExe(), {medium.Path("unsetup.ini")});
    ASSERT_NE(setup.main, nullptr);
    EXPECT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "セットアップ開始(&S)").enabled; }, kWait));
    // The title from SETUP.INI, not the record's 削除, shows which file was read.
    EXPECT_EQ(e2e::WindowText(setup.main), "インストール");
    setup.EndWithQuestion("セットアップ終了(&E)");
  }
  // A missing record is the error state, even with an old copy in the temporary folder.
  const std::string copy = scenario::TempFolder() + "UNSETUP.INI";
  medium.WriteText("old.ini", "[Title]\nUnSetup=古い記録\n");
  // FALSE lets the copy replace a file that is already there.
  ASSERT_TRUE(CopyFileW(toltest::Wide(medium.Path("old.ini")).c_str(), toltest::Wide(copy).c_str(), FALSE));
  {
    RunningSetup setup(medium.SetupExe(), {medium.Path("NONE\\UNSETUP.INI")});
    ASSERT_NE(setup.main, nullptr);
    EXPECT_TRUE(setup.Find("Button", "終了(&E)").enabled);
    EXPECT_EQ(setup.Message(), kScriptMissing + "\r");
    // The old copy's title 古い記録 would appear here if the program had fallen back on it.
    EXPECT_EQ(e2e::WindowText(setup.main), "Tollik");
    setup.EndWithQuestion("終了(&E)");
  }
  DeleteFileW(toltest::Wide(copy).c_str());
}

TEST(SetupFlow, FolderBrowserCancelKeepsAndOkTakesTheFolder) {
  scenario::Medium medium;
  medium.WriteScript("[DefaultFolder]\nFolder=D:\\Tools\n");
  RunningSetup setup(medium.SetupExe(), {});
  ASSERT_NE(setup.main, nullptr);
  e2e::Control folder = setup.Find("Edit", "D:\\Tools\\");
  ASSERT_TRUE(e2e::WaitUntil([&] { return setup.Find("Button", "参照(&R)").enabled; }, kWait));

  // Opens the folder dialog and returns its handle, or null on a timeout. Message boxes share the
  // class #32770, so the tree view inside is what tells this dialog apart.
  auto browser = [&]() -> HWND {
    setup.Click("参照(&R)");
    auto dialog = e2e::WaitForWindow(
        setup.process.Id(),
        [](HWND h) { return IsWindowVisible(h) && e2e::ClassName(h) == "#32770" && e2e::FindChild(h, "SysTreeView32", ""); },
        kWait);
    return dialog.value_or(nullptr);
  };
  HWND dialog = browser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(e2e::FindChild(dialog, "Static", "セットアップフォルダを選択してください．").has_value());
  scenario::SaveScreenshot(nullptr, "setup-folder-browser");
  ASSERT_TRUE(e2e::PostCommand(dialog, IDCANCEL));
  // The command is only posted, so the dialog's end must be awaited before the folder field is
  // read.
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog); }, kWait));
  EXPECT_EQ(e2e::WindowText(folder.hwnd), "D:\\Tools\\");

  dialog = browser();
  ASSERT_NE(dialog, nullptr);
  // Accepts whatever folder the dialog has selected at its start. That depends on the machine, so
  // only the form of the result is checked below.
  ASSERT_TRUE(e2e::PostCommand(dialog, IDOK));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog); }, kWait));
  std::string chosen = e2e::WindowText(folder.hwnd);
  EXPECT_NE(chosen, "D:\\Tools\\");
  // Three characters are the shortest full folder, a drive root such as C:\.
  EXPECT_GE(chosen.size(), 3u);
  EXPECT_EQ(chosen.back(), '\\');
  setup.EndWithQuestion("セットアップ終了(&E)");
}

}  // namespace
