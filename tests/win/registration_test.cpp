// Registry values and the uninstall registration of the install run, headless under Wine,
// checked through the platform's own registry and profile reader.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/listed_keys.h"
#include "common/testfiles.h"
#include "scripted_install.h"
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

using toltest::Install;
using toltest::Lines;
using toltest::UninstallFromTheRecord;
using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::ScriptedView;
using toltest::Exists;
using toltest::KeyExists;
using toltest::RegDword;
using toltest::RegString;
using toltest::Special;
using toltest::Wide;

// The view most tests look in. The helpers add it to the access rights when they open a key, so a
// check without it may look at the other half of HKEY_LOCAL_MACHINE.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

TEST(Registration, RegistryValuesByTheirTokens) {
  Install in;
  // The tick count keeps the name apart from keys that an earlier, broken-off run may have left.
  const std::string key = "Software\\TolTest" + std::to_string(GetTickCount());
  // Each number is one rule: no root token means the current user, a backslash after the token or
  // at the end is optional, no type token means a string. Key5 has no name, so nothing is written
  // for it, while Key7 has a name but no value and gives an empty string.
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
  // Asked for the 64-bit view by name, because a value written to both views would pass the check
  // above.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY));
  // Text that is no number still writes the value, as 0, and is not reported as a failure.
  EXPECT_EQ(RegDword(HKEY_CURRENT_USER, key, "Bad"), 0u);
  EXPECT_EQ(RegDword(HKEY_CURRENT_USER, key, "Hex"), 31u);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, key, "Str"), "テキスト");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, key, "Empty"), "");
  win32::UniqueKey skipped;
  // An entry without a name must not even create its key, so the open itself has to fail.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key + "\\Skipped").c_str(), 0, KEY_READ, skipped.Put()),
            ERROR_SUCCESS);
  RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key).c_str());
  // The keys lie outside the scratch folders, so the test removes them itself. The one under the
  // local machine must be deleted in the view it was written in.
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, key, kView32);
}

TEST(Registration, RecordAndAddRemoveProgramsEntry) {
  Install in;
  const std::string product = "TolProduct" + std::to_string(GetTickCount());
  // Key3 of [DeleteRegistry] repeats Key1 with its token in other case, so the record below has to
  // list it once.
  in.Script("[Title]\nSetup=ミルテ\nUnSetupKey=" + product + "\n[MakeFolder]\nFolder1=(App)\\DATA\n"
            "[CopyFile]\nFile1=(App)\\A.TXT,/F\nFile2=(App)\\DATA\\B.TXT,/C\n"
            "[DeleteRegistry]\nKey1=(Local)SOFTWARE\\" + product + "\nKey2=(local)software\\X\nKey3=(LOCAL)SOFTWARE\\" +
            product + "\n");
  in.medium.Write("A.TXT", "a");
  in.medium.Write("B.TXT", "b");
  // The record's UnSetup line takes this text, not the Setup name of the script.
  in.globals.UnSetupTitle = "ミルテの削除";
  in.Run({});
  // Ends with a backslash, so that file names can be appended directly and the folder lines of the
  // record compare as written.
  const std::string t = in.target.File("");
  // The whole record in its order: the record lists itself as the last file so that the uninstall
  // removes it too, and each registry key is followed by the view it belongs to.
  const std::string expected =
      "[Information]\nMessage1=！！！\u3000警告\u3000！！！\n"
      "Message2=このファイルをエディタなどで書き換えたり，削除しないでください．\n"
      "Message3=書き換えた場合，アンセットアップ動作の保証はできません．\n"
      "[Title]\nUnSetup=ミルテの削除\n[SetupFolder]\nFolder=" + t + "\n"
      "[DeleteFolder]\nFolder1=" + t + "DATA\\\n"
      "[DeleteFile]\nFile1=" + t + "A.TXT,/F\nFile2=" + t + "DATA\\B.TXT,/C\nFile3=" + t + "UNSETUP.INI\n"
      "[DeleteRegistry]\nKey1=(Local)SOFTWARE\\" + product + "\nView1=32\nKey2=(local)software\\X\nView2=32\n"
      "[UnSetupRegistryKey]\nKey=SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product + "\nView=32\n";
  // Compared as raw bytes, so the encoding and the line ends count as well as the words.
  EXPECT_EQ(ReadBytes(t + "UNSETUP.INI"), toltest::ShiftJisLines(expected));

  const std::string arp = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  // The display name comes from UnSetupKey; the Setup title appears nowhere in the entry.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayName", kView32), product);
  // In this command only the record's path is quoted and the program is not, unlike the quiet one
  // below.
  const std::string command = in.windows.File("APPUNSET.EXE") + " \"" + t + "UNSETUP.INI\"";
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "UninstallString", kView32), command);
  // Quoted whole for the programs that split the quiet command at blanks.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "QuietUninstallString", kView32),
            "\"" + in.windows.File("APPUNSET.EXE") + "\" \"" + t + "UNSETUP.INI\" /S");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "InstallLocation", kView32), t);
  // The script names no icon here, so the entry falls back to the uninstaller's file.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", kView32), in.windows.File("APPUNSET.EXE"));
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "NoModify", kView32), 1u);
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "NoRepair", kView32), 1u);
  // The fingerprint is taken over the record's bytes on disk. A later install compares the two
  // before it merges the record, so they must be written as a pair.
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
  // Four files in all; a fifth line would mean that one of them was listed twice.
  EXPECT_EQ(record.find("File5="), std::string::npos);
  // The merge changed the record, so the entry must have been given the new fingerprint.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "RecordSha256", kView32), toltest::Sha256Of(record));

  // A record changed since it was written is not merged: the new one replaces it.
  toltest::ScratchFolder::WriteAt(t + "UNSETUP.INI", record + "[DeleteFile]\r\nFile9=C:\\VICTIM.DLL,/F\r\n");
  // Only C.TXT is named now, so a B.TXT in the next record could come from nowhere but the old
  // one.
  in.Script("[Title]\nUnSetupKey=" + product + "\n[CopyFile]\nFile1=(App)\\C.TXT\n");
  // Gathers the log lines into one text, so that a single search can find a reason anywhere in it.
  struct : tol::LogSink {
    std::string text;
    void Append(std::string_view line) override { text += std::string(line) + "\n"; }
  } log;
  in.globals.Log.Attach(&log);
  in.globals.Tables.Clear();  // as the window's initialisation does before a run
  in.Run({});
  // The sink is declared after the install and dies before it, so it must be detached or the
  // globals would keep a pointer to a dead object.
  in.globals.Log.Attach(nullptr);
  EXPECT_NE(log.text.find("skipped\trecord\t" + t + "UNSETUP.INI\tnot merged, a new record replaces it: its bytes do not "
                          "match the fingerprint"),
            std::string::npos)
      << log.text;
  const std::string fresh = toltest::ReadBytes(t + "UNSETUP.INI");
  EXPECT_EQ(fresh.find("VICTIM"), std::string::npos) << fresh;
  EXPECT_EQ(fresh.find("B.TXT"), std::string::npos) << "nothing of the changed record is carried over";
  // With nothing merged the numbering starts again, so C.TXT moves from File4 to File1.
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
  // A read-only file makes the write of the record fail with an access error, which is the failure
  // this test needs.
  SetFileAttributesW(Wide(record).c_str(), FILE_ATTRIBUTE_READONLY);
  in.Run({});
  // Made writable again before the checks, so that the scratch folder can be removed whatever they
  // find.
  SetFileAttributesW(Wide(record).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The reason is taken from the system and not spelled out, so the test holds in each display
  // language.
  EXPECT_EQ(in.run->FailureLog(), "<File> " + record + " (" + tol::SystemErrorText(ERROR_ACCESS_DENIED) + ")\r\n");
  // The failed write must leave the earlier bytes as they were, neither emptied nor half replaced.
  EXPECT_EQ(ReadBytes(record), "an earlier record");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, kView32));
  EXPECT_EQ(in.view.Captions(), (std::vector<std::string>{"警告", "完了"})) << "the report comes after the record";
}

// The uninstaller is the running program's own file, whatever else the medium holds.
TEST(Registration, UninstallerCopiedOnlyWhenNewer) {
  // One state of the two program files before the run, and whether the run should replace the
  // installed one.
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
    // A decoy under a likely name: it must never be copied, not even in the last case, where the
    // running program's file is not given.
    in.medium.Write("SETUP.EXE", "another program beside the running one");
    // The source is whatever ProgramFile names, here INSTALL.EXE, so no fixed file name on the
    // medium decides it.
    if (c.shipped) in.globals.ProgramFile = in.medium.Write("INSTALL.EXE", "shipped");
    if (c.installedAge != 0) {
      in.windows.Write("APPUNSET.EXE", "installed");
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
      // File times count in steps of 100 ns, so 3600 seconds are 36000000000 steps back. A
      // negative age is subtracted too and moves the time forward, which makes the installed file
      // the newer one.
      t.QuadPart -= static_cast<long long>(c.installedAge) * 10000000LL;
      FILETIME when{t.LowPart, t.HighPart};
      win32::UniqueFile h(
          CreateFileW(Wide(installed).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      // Only the last write time is set; the creation and access times are passed as null and
      // stay.
      SetFileTime(h.Get(), nullptr, nullptr, &when);
      // The handle was opened without sharing, so it must be closed before the run tries to open
      // the same file.
      h.Reset();
      // An older uninstaller has to be replaced even though it is read-only.
      SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    in.Run({});
    EXPECT_EQ(in.run->FailureLog(), "");
    if (c.copied) {
      EXPECT_EQ(ReadBytes(installed), "shipped");
      // The new copy must be read-only in both copying cases, also where no earlier file could
      // have passed the attribute on.
      EXPECT_EQ(GetFileAttributesW(Wide(installed).c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    } else if (c.installedAge != 0) {
      EXPECT_EQ(ReadBytes(installed), "installed");
    } else {
      EXPECT_FALSE(std::filesystem::exists(Wide(installed)));
    }
    // Read-only files would hinder the removal of the scratch folder. Where no file was installed
    // the call just fails, which does no harm.
    SetFileAttributesW(Wide(installed).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Values, entry and record in the view of the platform, the product's details in the
// entry; the record's uninstall removes what the install made in that view.
TEST(Registration, ViewOfThePlatformFromInstallToUninstall) {
  // own is the view that the install writes to and other the one that must stay untouched. The two
  // texts are the view lines that a record would carry for each.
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
    // The section and its first key are written in lower case on purpose, since names in a script
    // match in any case. The icon has a path token and so ends up as a full path in the entry.
    in.Script("[Title]\nUnSetupKey=" + product + "\n[product]\nversion=2.5.1\nPublisher=ミルテ工房\n"
              "URL=https://example.com/\nIcon=(App)\\PROG.EXE\n[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(App)\\DATA.BIN\n"
              "[Registry]\nKey1=(Local)\\" + key + "\\Settings\nName1=Path\nValue1=(Str)x\n"
              "[DeleteRegistry]\nKey1=(Local)\\" + key + "\n");
    // 1500 and 1000 bytes make 2500, which is 2.44 KB. Rounding down, or to the nearest, would
    // give 2 and not the 3 expected below.
    in.medium.Write("PROG.EXE", std::string(1500, 'p'));
    in.medium.Write("DATA.BIN", std::string(1000, 'd'));
    in.Run({});
    const std::string t = in.target.File("");
    EXPECT_EQ(in.run->FailureLog(), "");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key + "\\Settings", "Path", c.own), "x");
    // Both the product's key and its entry are looked for in the other view, as each is written by
    // a step of its own.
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
    // The view line must follow the key line directly, since it tells where that entry is to be
    // found.
    EXPECT_NE(record.find(std::string("[UnSetupRegistryKey]\r\nKey=") + arp + "\r\n" + c.recordView + "\r\n"),
              std::string::npos)
        << record;
    // An empty answer means no objection: the entry named in the record holds the fingerprint of
    // exactly these bytes.
    EXPECT_EQ(tol::RecordDistrust(record, t + "UNSETUP.INI"), "");
    std::string moved = record;
    // Changes a copy in memory and leaves the file as it is. The search can't hit the lines of the
    // listed keys, because those carry a number, as in "View1=32".
    moved.replace(moved.find(c.recordView), std::string(c.recordView).size(), c.otherView);
    // The changed view leads to a place without an entry, so the answer is a missing fingerprint
    // and not a wrong one.
    EXPECT_EQ(tol::RecordDistrust(moved, t + "UNSETUP.INI"), "its entry (Local)" + arp + " holds no fingerprint");

    // This uninstall is also the cleanup of the pass: what it should remove is checked below in
    // the view of the install.
    EXPECT_EQ(UninstallFromTheRecord(in), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, c.own));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, c.own));
    EXPECT_FALSE(Exists(t + "PROG.EXE"));
    // The target folder itself goes too, once the last file in it is deleted.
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
  // Fatal, because the checks after the second run mean something only if the details were there
  // before it.
  ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", kView32), "1.0");
  EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, arp, "EstimatedSize", kView32), 0u) << "no file written";
  // Version changes, Publisher and URL are gone, and the icon is a plain path: one case each for a
  // detail that is replaced, removed and refused.
  in.Script("[Title]\nUnSetupKey=" + product + "\n[Product]\nVersion=1.1\nIcon=C:\\PROG.EXE\n");
  Lines log;
  in.globals.Log.Attach(&log);
  // The tables keep what the first run read, so they are emptied for the second run to go by its
  // own script and record.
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
  // The first install goes to the 64-bit view; the second runs the same script with only the view
  // changed.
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
  // The merge shows that the fingerprint was found in the other view. Looking only in the 32-bit
  // one would have found no entry and replaced the record.
  EXPECT_TRUE(log.Has("merged\trecord\t" + t + "UNSETUP.INI")) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(log.Has("deleted\tentry\t(Local)" + arp + "\tthe earlier install's, in the other registry view"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, arp, kView32));
  // Without this removal the product would be listed twice, and the old entry would hold the
  // fingerprint of a record that no longer exists.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, KEY_WOW64_64KEY));
  // The rewritten record must name the new view as well, or it would fail against its own entry.
  EXPECT_EQ(tol::RecordDistrust(ReadBytes(t + "UNSETUP.INI"), t + "UNSETUP.INI"), "");
  toltest::DeleteTree(HKEY_LOCAL_MACHINE, arp, kView32);
}

TEST(Registration, RegistryEntriesSplitByRootToken) {
  struct Case {
    const char* entry;
    tol::RegistryRoot root;
    const char* path;
  };
  // No token means the current user. Backslashes at both ends of the path go, so
  // "(Local)\SOFTWARE\X\" gives "SOFTWARE\X". Tokens match only in their exact case: "(local)" is
  // no token, and its key ends up under the current user.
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
  // The value is a signed 32-bit number, so the highest hexadecimal one wraps to -1.
  EXPECT_EQ(tol::ParseRegistryInteger("$FFFFFFFF"), -1);
  EXPECT_EQ(tol::ParseRegistryInteger("abc"), 0);
  // A decimal beyond 32 bits is not cut down but gives 0, the same as text that is no number. A
  // caller can't tell these from a real 0.
  EXPECT_EQ(tol::ParseRegistryInteger("99999999999"), 0);
  EXPECT_EQ(tol::ParseRegistryInteger(""), 0);
}

HKEY RootKeyOf(tol::RegistryRoot root) {
  switch (root) {
    case tol::RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case tol::RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case tol::RegistryRoot::Users: return HKEY_USERS;
    // Leaves the switch for the return at the end, which so also answers for a value that matches
    // no case.
    case tol::RegistryRoot::CurrentUser: break;
  }
  return HKEY_CURRENT_USER;
}

// Writes a value as another product would, past the install. It returns nothing because a fatal
// check needs a void function; such a failure ends only this helper and the calling test goes on.
void PutString(HKEY root, const std::string& path, const std::string& name, const std::string& text, REGSAM view) {
  win32::UniqueKey key;
  // Opens the key or creates it together with missing parents, in the view given with the access
  // rights.
  ASSERT_EQ(RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, key.Put(), nullptr),
            ERROR_SUCCESS)
      << path;
  const std::wstring data = Wide(text);
  // The size is in bytes and includes the terminating null: "ab" takes 3 * 2 = 6.
  RegSetValueExW(key.Get(), Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

// Removes one value and leaves its key, since the shared keys of the tests belong to the system. A
// missing key or value is passed over.
void DropValue(HKEY root, const std::string& path, const std::string& name, REGSAM view) {
  win32::UniqueKey key;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_SET_VALUE | view, key.Put()) == ERROR_SUCCESS)
    RegDeleteValueW(key.Get(), Wide(name).c_str());
}

// Always eight digits, because the text also serves as the first group of a GUID: 1234 gives
// "000004D2". The ninth char is for the null.
std::string Hex8(DWORD n) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(n));
  return text;
}

// A registry view in its two forms: as the install takes it and as the flag for opening keys.
struct View {
  tol::RegistryView view;
  REGSAM sam;
};
// The 32-bit view comes first; the test that installs across both views picks its second one by
// index.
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
    // Adding the view's flag gives the two passes different names even when both start in the same
    // tick.
    const std::string tick = Hex8(GetTickCount() + v.sam);
    const std::string product = "TolPos" + tick, canary = "TolCanary" + tick;
    const std::string guid = "{" + tick + "-7E57-4E57-9E57-7E577E577E57}";
    // One listed key as the test needs it: the text for the script, whether the product owns the
    // place, the split form for registry calls, and the key that holds the other product's value.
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
      // An own key goes whole, so its canary sits in a neighbour whose name starts the same. It
      // would be lost if keys were removed by the start of their name.
      p.canaryKey = k.own ? p.key.path + "Beside" : p.key.path;  // a key beside an own one
      // Written before the install, so a shared key already exists when the install comes to it.
      // Otherwise the key would count as made by the install and could be removed once empty.
      PutString(RootKeyOf(p.key.root), p.canaryKey, canary, "another product's", v.sam);
      // Key, name and value of one entry belong together by their number, which starts at 1. The
      // value is named after the product, so it can be told from the canary in the same key.
      values += "Key" + std::to_string(n) + "=" + p.entry + "\nName" + std::to_string(n) + "=" + product + "\nValue" +
                std::to_string(n) + "=(Str)ours\n";
      listed += "Key" + std::to_string(n) + "=" + p.entry + "\n";
      placed.push_back(std::move(p));
    }
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\n" + values + "[DeleteRegistry]\n" + listed);
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    // Makes sure that the values were really there, or their absence after the uninstall would
    // prove nothing.
    for (const Placed& p : placed)
      ASSERT_EQ(RegString(RootKeyOf(p.key.root), p.key.path, product, v.sam), "ours") << p.entry;

    Lines log;
    const std::string failures = UninstallFromTheRecord(in, &log);
    std::string expected;  // the keys go from the highest number down
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
      if (!it->own) expected += "<Registry> " + it->entry + "\r\n";
    // An exact match, so an own key in the report fails the test just as a shared one left out of
    // it.
    EXPECT_EQ(failures, expected);
    for (const Placed& p : placed) {
      SCOPED_TRACE(p.entry);
      const HKEY root = RootKeyOf(p.key.root);
      EXPECT_EQ(RegString(root, p.canaryKey, canary, v.sam), "another product's");
      EXPECT_EQ(RegString(root, p.key.path, product, v.sam), "<none>");
      // The key has to exist exactly when it is a shared one, so this checks both directions.
      EXPECT_EQ(KeyExists(root, p.key.path, v.sam), !p.own);
      if (!p.own) {
        // The log writes the root token directly before the path, without the backslash that a
        // script entry may have there.
        EXPECT_TRUE(log.Has("deleted\tregistry value\t" + std::string(tol::RootToken(p.key.root)) + p.key.path + " " +
                            product))
            << ::testing::PrintToString(log.lines);
      }
    }
    for (const Placed& p : placed) {
      // The canary's value goes first, because in a shared key it is all that the test may remove.
      DropValue(RootKeyOf(p.key.root), p.canaryKey, canary, v.sam);
      // A key with the product's name in its path was made by this test and can go whole; others
      // belong to the system.
      if (p.canaryKey.find(product) != std::string::npos) toltest::DeleteTree(RootKeyOf(p.key.root), p.canaryKey, v.sam);
      const std::size_t mine = p.key.path.find(product);  // the product's keys within shared ones
      // Cuts the path after the part that holds the product's name: "A\TolPos1\B" gives
      // "A\TolPos1". With no backslash after the name the search finds nothing and the whole path
      // is used.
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
    // The value lies one level below the listed key, so the install makes two keys and the
    // uninstall has to go up from the deeper one.
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\nKey1=(Cuser)\\" + key + "\\Deep\nName1=A\nValue1=a\n"
              "[DeleteRegistry]\nKey1=(Cuser)\\" + key + "\n");
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    // Comes between install and uninstall, the only time when a key that the install made can gain
    // a value from someone else.
    if (written) PutString(HKEY_CURRENT_USER, key, "Other", "another product's", 0);
    Lines log;
    // A key that stays is reported, one that goes is not, so the report depends on the other
    // product's value alone.
    EXPECT_EQ(UninstallFromTheRecord(in, &log), written ? "<Registry> (Cuser)\\" + key + "\r\n" : "");
    // The deeper key goes in both passes, as the other product wrote only into the one above it.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Deep"));
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, key), written);
    // The climb must stop at the keys that the install made, and this parent was there before it.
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
    // The view that first is not, so the two passes cover both orders.
    const View& second = first.sam == KEY_WOW64_32KEY ? kViews[1] : kViews[0];
    SCOPED_TRACE(first.sam == KEY_WOW64_32KEY ? "32 then 64" : "64 then 32");
    Install in;
    const std::string product = "TolAcross" + Hex8(GetTickCount() + first.sam);
    const std::string arp = tol::UninstallEntryKeyPath(product);
    const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // A canary in the startup key of each view, because the uninstall has to work in both and may
    // remove only the product's own value there.
    PutString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, "another product's", first.sam);
    PutString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, "another product's", second.sam);
    // One key that is the product's own and one that is shared, both listed for deletion: the
    // first should vanish and the second only lose a value.
    in.Script("[Title]\nUnSetupKey=" + product + "\n[Registry]\nKey1=(Local)\\SOFTWARE\\" + product +
              "\nName1=A\nValue1=a\nKey2=(Local)\\" + run + "\nName2=" + product + "\nValue2=start\n"
              "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\" + product + "\nKey2=(Local)\\" + run + "\n");
    in.globals.View = first.view;
    in.Run({});
    in.globals.View = second.view;
    // Without this the second run would start from the tables of the first and not from the record
    // that it has to merge.
    in.globals.Tables.Clear();
    in.Run({});
    ASSERT_EQ(in.run->FailureLog(), "");
    // The second install must not tidy up the values of the first; only its entry moves. They stay
    // for the uninstall to find through the record.
    for (const View& v : kViews) {
      ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + product, v.sam));
      ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, run, product, v.sam), "start");
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, first.sam)) << "one entry, in the second install's view";
    // The same line twice, one for each view: the record lists the shared key once per view, and
    // it stays in both.
    EXPECT_EQ(UninstallFromTheRecord(in), "<Registry> (Local)\\" + run + "\r\n<Registry> (Local)\\" + run + "\r\n");
    for (const View& v : kViews) {
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + product, v.sam));
      EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, run, product, v.sam), "<none>");
      EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, v.sam), "another product's");
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, arp, v.sam));
      DropValue(HKEY_LOCAL_MACHINE, run, "TolCanary" + product, v.sam);
    }
    // The folder can go only when no file is left in it, the record included.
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
    // The second install is fixed to the 32-bit view, so one pass changes only the name and the
    // other changes name and view together.
    in.globals.View = tol::RegistryView::Bits32;
    in.globals.Tables.Clear();
    Lines log;
    in.globals.Log.Attach(&log);
    in.Run({});
    in.globals.Log.Attach(nullptr);
    ASSERT_EQ(in.run->FailureLog(), "");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, after, kView32));
    // Looked for in both views, as the earlier entry must neither stay in its own nor be copied to
    // the new one.
    for (const View& v : kViews) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, before, v.sam));
    // The reason in the log depends on the pass: the other view is named first where both differ,
    // and the earlier name only where the view is the same.
    EXPECT_TRUE(log.Has("deleted\tentry\t(Local)" + before +
                        (first.sam == kView32 ? "\tthe earlier install's, under its earlier name"
                                              : "\tthe earlier install's, in the other registry view")))
        << ::testing::PrintToString(log.lines);
    // The merged record must point to the new entry alone; a leftover reference to the old name
    // would show up as a failure here.
    EXPECT_EQ(UninstallFromTheRecord(in), "");
    for (const View& v : kViews) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, after, v.sam));
  }
}

// Two products with the same entry name in two folders: the second registers under a name
// of its own; each uninstall removes its own product and entry and leaves the other's.
TEST(Registration, AnotherFoldersEntryIsNeverTakenOver) {
  const std::string name = "TolSameName" + Hex8(GetTickCount());
  // The plain name goes to whoever installs first; " (2)" is the name that the second product
  // should be given.
  const std::string first = tol::UninstallEntryKeyPath(name), second = tol::UninstallEntryKeyPath(name + " (2)");
  // Two installs with folders of their own, which is what makes them two products despite the same
  // name and files.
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
  // The install location tells whose entry it is, so these two lines show that the second run did
  // not write over the first one's.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, first, "InstallLocation", kView32), a.target.File(""));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, second, "InstallLocation", kView32), b.target.File(""));
  EXPECT_TRUE(log.Has("renamed\tentry\t(Local)" + second + "\t(Local)" + first +
                      " is another product's entry, which stays"))
      << ::testing::PrintToString(log.lines);
  // A reinstall of the second finds its own entry again.
  b.globals.Tables.Clear();
  // The script still asks for the plain name, which is taken. The run has to recognise " (2)" as
  // its own by its folder and not move on to " (3)".
  b.Run({});
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, tol::UninstallEntryKeyPath(name + " (3)"), kView32));

  // The second product goes first, while the first is still installed: a mix-up of the two entries
  // would show as damage to the first.
  EXPECT_EQ(UninstallFromTheRecord(b), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, second, kView32));
  EXPECT_TRUE(Exists(a.target.File("A.TXT")));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, first, "InstallLocation", kView32), a.target.File(""));
  // The first must still uninstall completely after the other has gone, which leaves neither entry
  // nor file of the two.
  EXPECT_EQ(UninstallFromTheRecord(a), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, first, kView32));
  EXPECT_FALSE(Exists(a.target.File("A.TXT")));
  EXPECT_FALSE(Exists(b.target.File("A.TXT")));
}

}  // namespace
