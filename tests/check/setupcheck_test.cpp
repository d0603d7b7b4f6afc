// The script checker on small media, one finding each, on the repository's sample medium
// and on scripts that cannot be checked at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/testfiles.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/script/mapstring.h"
#include "setup/uninstall/record.h"
#include "setup/uninstall/trust.h"
#include "tools/check/check.h"
#include "tools/check/medium.h"
#include "tools/check/messages.h"
#include "tools/check/report.h"
#include "tools/compress/lzcompress.h"

namespace {

using check::Severity;
using toltest::ScratchFolder;
using toltest::ShiftJisLines;

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

struct Case {
  const char* what;
  std::string script;                         // the bytes of SETUP.INI
  std::map<std::string, std::string> files;   // more files on the medium
  const char* code;                           // "" for a medium that checks clean
  int line = 0;
  Severity severity = W;
};

std::string Packed(std::string_view data, char lastChar) { return lzc::Compress(data, lastChar); }

const std::string kUtf16Script = std::string("\xFF\xFE", 2) + [] {
  std::string units;
  for (char c : std::string("[Title]\r\nSetup=T\r\n[CopyFile]\r\nFile1=(App)\\NONE.TXT\r\n"))
    units += std::string{c, '\0'};
  return units;
}();

const Case kCases[] = {
    // Errors.
    {"source missing", ShiftJisLines("[CopyFile]\nFile1=(App)\\NONE.TXT\n"), {}, "missing-source", 2, E},
    {"compressed source not LZ", ShiftJisLines("[CopyFile]\nFile1=(App)\\PROG.EX_\n"),
     {{"PROG.EX_", "MZ plain"}}, "not-lz", 2, E},
    {"read-me missing", ShiftJisLines("[Title]\nSetup=X\n[Readme]\nFile=README.TXT\n"), {}, "readme-missing", 4, E},
    {"file to open not installed", ShiftJisLines("[ExecuteFile]\nFile=(App)\\GO.EXE\n"), {},
     "execute-not-installed", 2, E},
    {"value over 254", ShiftJisLines("[TopMessage]\nMessage1=" + std::string(300, 'x') + "\n"), {}, "value-cut", 2, E},
    {"Shift-JIS value over 254 bytes", ShiftJisLines("[Title]\nSetup=" + std::string(253, 'x') + "表\n"), {},
     "value-cut", 2, E},
    {"invalid Shift-JIS bytes", "[Title]\r\nSetup=ok\r\nUnSetup=\x81\x20\r\n", {}, "bad-bytes", 3, E},
    {"invalid UTF-8 after its mark", "\xEF\xBB\xBF[Title]\nSetup=\xE3\x83\n", {}, "bad-bytes", 2, E},
    {"UTF-8 without its mark", "[Title]\nSetup=ok\nUnSetup=\xE3\x83\x9F\xE3\x83\xAB\n", {}, "utf8-no-bom", 3, E},
    {"UTF-16 line numbers", kUtf16Script, {}, "missing-source", 4, E},
    {"entry key name blank", ShiftJisLines("[Title]\nSetup=T\nUnSetupKey=\" \"\n"), {}, "bad-entry-key", 3, E},
    {"entry key name from an empty uninstall title", ShiftJisLines("[Title]\nSetup=T\nUnSetup=\n"), {},
     "bad-entry-key", 3, E},
    {"entry key name from the setup title", ShiftJisLines("[Title]\nSetup=..\n"), {}, "bad-entry-key", 2, E},
    {"entry key name with a backslash", ShiftJisLines("[Title]\nUnSetupKey=Maker\\Tool\n"), {}, "bad-entry-key", 2, E},
    {"shared key deleted", ShiftJisLines("[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Microsoft\n"), {}, "delete-shared", 2,
     E},
    {"first-level key deleted, no root token", ShiftJisLines("[DeleteRegistry]\nKey3=Software\\\n"), {}, "delete-shared",
     2, E},
    {"classes key deleted", ShiftJisLines("[DeleteRegistry]\nKey1=(Class)\\CLSID\n"), {}, "delete-shared", 2, E},
    {"shared key in the 32-bit view",
     ShiftJisLines("[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\n"),
     {}, "delete-shared", 2, E},
    {"shared key after a token without backslash", ShiftJisLines("[DeleteRegistry]\nKey1=(Local)SOFTWARE\n"), {},
     "delete-shared", 2, E},
    {"root in lower case, a first-level key", ShiftJisLines("[DeleteRegistry]\nKey1=(local)\n"), {}, "delete-shared", 2, E},
    // Warnings.
    {"token in lower case", ShiftJisLines("[MakeFolder]\nFolder1=(app)\\DATA\n"), {}, "token-case", 2},
    {"root token in lower case", ShiftJisLines("[DeleteRegistry]\nKey1=(local)\\SOFTWARE\\X\n"), {}, "token-case", 2},
    {"token without backslash", ShiftJisLines("[MakeFolder]\nFolder1=(App)DATA\n"), {}, "token-backslash", 2},
    {"default folder token without backslash", ShiftJisLines("[DefaultFolder]\nFolder=(Prg)Tool\n"), {},
     "token-backslash", 2},
    {"path without token", ShiftJisLines("[MakeFolder]\nFolder1=C:\\TOOLS\n"), {}, "no-token", 2},
    {"no such place token", ShiftJisLines("[CopyFile]\nFile1=(App)\\A.EXE\n[ShortCut]\nMake1=(App)\\A.EXE\nName1=(Desk)\\A\n"),
     {{"A.EXE", "a"}}, "unknown-token", 5},
    {"(App) in the default folder", ShiftJisLines("[DefaultFolder]\nFolder=(App)\\Tool\n"), {}, "unknown-token", 2},
    {"File100", ShiftJisLines("[CopyFile]\nFile100=(App)\\A.EXE\n"), {{"A.EXE", "a"}}, "key-range", 2},
    {"Folder21", ShiftJisLines("[MakeFolder]\nFolder21=(App)\\X\n"), {}, "key-range", 2},
    {"leading zero", ShiftJisLines("[Registry]\nKey01=(Cuser)\\X\n"), {}, "key-range", 2},
    {"unknown section", ShiftJisLines("[Title]\nSetup=X\n[CopyFiles]\nFile1=(App)\\A.EXE\n"), {}, "unknown-section", 3},
    {"unknown key", ShiftJisLines("[Title]\nSetupp=X\n"), {}, "unknown-key", 2},
    {"line without equals", ShiftJisLines("[Title]\nUnSetup\n"), {}, "no-equals", 2},
    {"line before any section", ShiftJisLines("Setup=X\n[Title]\n"), {}, "no-section", 1},
    {"header without bracket", ShiftJisLines("[Title]\n[Readme\nSetup=X\n"), {}, "bad-header", 2},
    {"section again", ShiftJisLines("[Title]\nSetup=A\n\n[title]\nUnSetup=B\n"), {}, "duplicate-section", 4},
    {"key again", ShiftJisLines("[Title]\nSetup=A\nsetup=B\n"), {}, "duplicate-key", 3},
    {"registry key without name", ShiftJisLines("[Registry]\nKey1=(Cuser)\\SOFTWARE\\T\nValue1=1\n"), {},
     "registry-no-name", 2},
    {"registry name without key", ShiftJisLines("[Registry]\nName3=N\nValue3=V\n"), {}, "registry-no-key", 2},
    {"shortcut name without target", ShiftJisLines("[ShortCut]\nName1=(Dsk)\\A\n"), {}, "shortcut-no-target", 2},
    {"sub-folder before parent", ShiftJisLines("[MakeFolder]\nFolder1=(App)\\A\\B\nFolder2=(App)\\A\n"), {},
     "folder-order", 2},
    {"parent never made", ShiftJisLines("[MakeFolder]\nFolder1=(App)\\A\\B\n"), {}, "folder-parent-missing", 2},
    {"copy into a folder never made", ShiftJisLines("[CopyFile]\nFile1=(App)\\SUB\\A.EXE\n"), {{"A.EXE", "a"}},
     "file-folder-missing", 2},
    {"same destination, one compressed",
     ShiftJisLines("[CopyFile]\nFile1=(App)\\README.TXT\nFile3=(App)\\readme.tx_\n"),
     {{"README.TXT", "r"}, {"README.TX_", Packed("r", 'T')}}, "duplicate-destination", 3},
    {"root alone deleted", ShiftJisLines("[DeleteRegistry]\nKey1=(Local)\\\n"), {}, "delete-root", 2},
    {"integer that is none",
     ShiftJisLines("[Registry]\nKey1=(Cuser)\\SOFTWARE\\T\nName1=N\nValue1=(Int)12x\n"), {}, "bad-integer", 4},
    {"option in lower case", ShiftJisLines("[CopyFile]\nFile1=(App)\\A.EXE,/c\n"), {{"A.EXE", "a"}}, "file-option", 2},
    {"compressed name not stored", ShiftJisLines("[CopyFile]\nFile1=(App)\\README.TX_\n"),
     {{"README.TX_", Packed("r", '\0')}}, "lz-no-name", 2},
    {"no SETUP.EXE", ShiftJisLines("[Title]\nSetup=X\n"), {{"SETUP.EXE", ""}}, "no-setup-exe", 0},
    {"file to open outside", ShiftJisLines("[ExecuteFile]\nFile=(Win)\\NOTEPAD.EXE\n"), {}, "execute-outside", 2},
    {"shortcut to nothing", ShiftJisLines("[ShortCut]\nMake1=(App)\\A.EXE\n"), {}, "shortcut-not-installed", 2},
    {"default folder two levels deep", ShiftJisLines("[DefaultFolder]\nFolder=(Prg)\\Maker\\Tool\n"), {},
     "target-deep", 2},
    // Media that check clean.
    {"names found without case, read-me with a backslash",
     ShiftJisLines("; product\n[Readme]\nFile=\\docs\\read me.txt\n[CopyFile]\nFile1=(App)\\Prog.Exe,/F\n"
                   "[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Sta)\\Tool\\ツール\n[ExecuteFile]\nFile=(App)\\prog.exe\n"),
     {{"DOCS/READ ME.TXT", "r"}, {"PROG.EXE", "p"}}, ""},
    {"sub-folders in order, compressed file, registry",
     "\xEF\xBB\xBF[MakeFolder]\nFolder1=(App)\\A\nFolder2=(App)\\A\\B\n[CopyFile]\nFile1=(App)\\A\\B\\README.TX_,/L\n"
     "[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=(Int)$1F\n[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\T\n",
     {{"README.TX_", Packed("r", 'T')}}, ""},
};

// A medium with SETUP.EXE, the script and the case's files ("SETUP.EXE" with an empty
// text takes it away).
void MakeMedium(const ScratchFolder& dir, const Case& c) {
  dir.Write("SETUP.INI", c.script);
  bool setupExe = true;
  for (const auto& [name, bytes] : c.files) {
    if (name == "SETUP.EXE" && bytes.empty()) {
      setupExe = false;
      continue;
    }
    std::filesystem::path path = std::filesystem::path(dir.File(name));
    std::filesystem::create_directories(path.parent_path());
    ScratchFolder::WriteAt(dir.File(name), bytes);
  }
  if (setupExe) dir.Write("SETUP.EXE", "MZ");
}

TEST(SetupCheck, EachFindingOnceOnItsLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    MakeMedium(dir, c);
    check::CheckResult r = check::CheckMedium(dir.File(""));
    ASSERT_EQ(r.fatal, check::Fatal::None);
    std::string found;
    for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
    if (*c.code == '\0') {
      EXPECT_TRUE(r.findings.empty()) << found;
      EXPECT_EQ(check::ExitCodeOf(r), 0);
      continue;
    }
    ASSERT_EQ(r.findings.size(), 1u) << found;
    const check::Finding& f = r.findings.front();
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.severity, c.severity);
    EXPECT_EQ(check::ExitCodeOf(r), c.severity == E ? 1 : 0);
    for (check::Lang lang : {check::Lang::Ja, check::Lang::En}) {
      std::string message = check::MessageOf(f, lang);
      EXPECT_FALSE(message.empty());
      EXPECT_EQ(message.find("{"), std::string::npos) << message;
    }
  }
}

TEST(SetupCheck, SummaryFollowsTheInstallAndTheUninstall) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  dir.Write("PROG.EXE", "p");
  dir.Write("HELP.TX_", Packed("h", 'T'));
  dir.Write("KEEP.DAT", "k");
  dir.Write("X.DLL", "d");
  dir.Write("ASK.DLL", "d");
  dir.Write("SETUP.INI", ShiftJisLines(
                             "[DefaultFolder]\nFolder=(Prg)\\Tool\n"
                             "[MakeFolder]\nFolder1=(App)\\DOC\n"
                             "[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(App)\\DOC\\HELP.TX_,/C\nFile3=(App)\\KEEP.DAT,/L\n"
                             "File4=(Sys)\\X.DLL\nFile5=(Sys)\\ASK.DLL,/C\n"
                             "[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Dsk)\\Tool\nMake2=(App)\\PROG.EXE\n"
                             "[Registry]\nKey1=(Local)\\SOFTWARE\\Maker\\Tool\nName1=Path\nValue1=(Str)C:\\x\n"
                             "Key2=SOFTWARE\\Other\nName2=Count\nValue2=(Int)-5\n"
                             "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Maker\n"));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  EXPECT_TRUE(r.findings.empty());
  const check::Summary& s = r.summary;
  EXPECT_EQ(s.targetFolder, "C:\\Program Files\\Tool\\");
  ASSERT_EQ(s.folders.size(), 1u);
  EXPECT_EQ(s.folders[0].path, "C:\\Program Files\\Tool\\DOC\\");
  ASSERT_EQ(s.files.size(), 5u);
  EXPECT_EQ(s.files[1].destination, "C:\\Program Files\\Tool\\DOC\\HELP.TXT");
  EXPECT_TRUE(s.files[1].compressed);
  using check::FileFate;
  const FileFate fates[] = {FileFate::Delete, FileFate::Ask, FileFate::Keep, FileFate::KeepLibrary, FileFate::Ask};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.files[i].fate, fates[i]) << i;
  ASSERT_EQ(s.shortcuts.size(), 2u);
  EXPECT_EQ(s.shortcuts[0].place, check::Place::Desktop);
  EXPECT_EQ(s.shortcuts[0].name, "Tool");
  EXPECT_EQ(s.shortcuts[1].place, check::Place::StartMenu);
  EXPECT_EQ(s.shortcuts[1].name, "PROG.EXE");
  ASSERT_EQ(s.registry.size(), 2u);
  EXPECT_EQ(s.registry[0].key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Tool");
  EXPECT_EQ(s.registry[0].data, "C:\\x");
  EXPECT_TRUE(s.registry[0].removed);
  EXPECT_EQ(s.registry[1].key, "HKEY_CURRENT_USER\\SOFTWARE\\Other");
  EXPECT_TRUE(s.registry[1].integer);
  EXPECT_EQ(s.registry[1].data, "-5");
  EXPECT_FALSE(s.registry[1].removed);
  const std::vector<std::string> folders = {"C:\\Program Files\\Tool\\DOC\\", "C:\\Program Files\\Tool\\"};
  EXPECT_EQ(s.uninstall.folders, folders);
  EXPECT_EQ(s.uninstall.registryKeys, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker"});
  EXPECT_EQ(s.uninstall.recordFile, "C:\\Program Files\\Tool\\UNSETUP.INI");
  EXPECT_EQ(s.uninstall.entryKey,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tollik");
}

TEST(SetupCheck, SummaryLeavesOutWhatTheUninstallRefuses) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  dir.Write("SETUP.INI", ShiftJisLines("[Title]\nSetup=Tool\nUnSetupKey\nUnSetup=.\n[DefaultFolder]\nFolder=(Prg)\\Tool\n"
                                       "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Classes\n"
                                       "Key2=(Local)\\SOFTWARE\\Classes\\.tol\nKey3=(Local)\\SOFTWARE\n"));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::string found;
  for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
  // A line without "=" gives no name: the uninstall title below it does.
  EXPECT_EQ(found, "no-equals at 3; bad-entry-key at 4; delete-shared at 8; delete-shared at 10; ");
  ASSERT_EQ(r.findings.size(), 4u);
  // The entry that the install falls back to, named after the target folder.
  const std::string name = tol::SafeEntryKeyName("", "C:\\Program Files\\Tool\\");
  EXPECT_EQ(name.rfind("TollikSetup-", 0), 0u);
  EXPECT_EQ(r.summary.uninstall.entryKey, "HKEY_LOCAL_MACHINE\\" + tol::UninstallEntryKeyPath(name));
  const std::string message = check::MessageOf(r.findings[1], check::Lang::En);
  EXPECT_NE(message.find(name), std::string::npos) << message;
  EXPECT_NE(message.find("C:\\Program Files\\Tool\\"), std::string::npos) << message;
  EXPECT_EQ(r.summary.uninstall.registryKeys,
            std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.tol"});
}

// Files that only the build puts on the medium stand in for themselves here: the
// programs as small files, and a compressed file compressed by the project's compressor
// from its original in sample/ (or, for a compressed program, from a stand-in). A file
// that is neither stays missing, and the check reports it.
void AddStandIns(const ScratchFolder& dir, const std::filesystem::path& sample) {
  const char* programs[] = {"SETUP.EXE", "startnote.exe"};
  for (const char* program : programs)
    if (!std::filesystem::exists(sample / program)) dir.Write(program, "MZ stand-in");
  const std::string script = dir.File("SETUP.INI");
  for (int n = 1; n <= script::kCopyFileKeys; ++n) {
    std::string value = tol::ReadProfile(script::kCopyFile, script::NumberedKey(script::kFile, n), "", script);
    std::string name = value.substr(0, value.find(','));
    name = name.substr(name.find_last_of("\\:") + 1);
    if (name.empty() || name.back() != '_' || check::MediumFolder(dir.File("")).FindFile(name)) continue;
    auto sameStem = [&](std::string_view original) {
      return original.size() == name.size() && tol::EqualsNoCase(original.substr(0, name.size() - 1),
                                                                 std::string_view(name).substr(0, name.size() - 1));
    };
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
      std::string original = check::Utf8Path(entry.path().filename());
      if (sameStem(original)) dir.Write(name, Packed(toltest::ReadBytes(check::Utf8Path(entry.path())), original.back()));
    }
    for (std::string_view program : programs)
      if (sameStem(program)) dir.Write(name, Packed("MZ stand-in", program.back()));
  }
}

TEST(SetupCheck, RepositorySampleChecksWithoutErrors) {
  const std::filesystem::path sample = TOL_SAMPLE_DIR;
  ASSERT_TRUE(std::filesystem::exists(sample / "SETUP.INI"));
  ScratchFolder dir;
  std::filesystem::copy(sample, dir.File(""), std::filesystem::copy_options::recursive);
  AddStandIns(dir, sample);
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::string errors;
  for (const auto& f : r.findings)
    if (f.severity == Severity::Error) errors += std::to_string(f.line) + ": " + check::MessageOf(f, check::Lang::En) + "\n";
  EXPECT_EQ(r.Count(Severity::Error), 0) << errors;
  EXPECT_EQ(check::ExitCodeOf(r), 0);
}

TEST(SetupCheck, MediaThatCannotBeChecked) {
  ScratchFolder dir;
  struct Bad {
    const char* what;
    std::string folder;
    const char* script;  // nullptr: no SETUP.INI
    std::string bytes;
    check::Fatal fatal;
  };
  const Bad cases[] = {
      {"missing folder", dir.File("none"), nullptr, "", check::Fatal::FolderMissing},
      {"no script", dir.File("a"), nullptr, "", check::Fatal::ScriptMissing},
      {"empty script", dir.File("b"), "SETUP.INI", "", check::Fatal::ScriptEmpty},
      {"blank script with a mark", dir.File("c"), "setup.ini", "\xEF\xBB\xBF \r\n\t\r\n", check::Fatal::ScriptEmpty},
      {"binary script", dir.File("d"), "SETUP.INI", std::string("MZ\x90\0\x03\0\0\0[Title]\r\n", 18),
       check::Fatal::ScriptBinary},
      {"UTF-16 without its mark", dir.File("e"), "SETUP.INI", std::string("[\0T\0]\0", 6), check::Fatal::ScriptBinary},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    if (b.fatal != check::Fatal::FolderMissing) std::filesystem::create_directory(b.folder);
    if (b.script) ScratchFolder::WriteAt(b.folder + "/" + b.script, b.bytes);
    check::CheckResult r = check::CheckMedium(b.folder);
    EXPECT_EQ(r.fatal, b.fatal);
    EXPECT_EQ(check::ExitCodeOf(r), 2);
    EXPECT_FALSE(check::FatalMessage(r.fatal, r, check::Lang::Ja).empty());
    // The message names what is wrong: the missing folder or the script.
    const char* named = b.script ? b.script : b.fatal == check::Fatal::FolderMissing ? "none" : "SETUP.INI";
    EXPECT_NE(check::RenderText(r, check::Lang::En).find(named), std::string::npos);
  }
}

}  // namespace
