// The script checker on small media, one finding each, on the repository's sample medium
// and on scripts that cannot be checked at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/listed_keys.h"
#include "common/testfiles.h"
#include "setup/install/collect.h"
#include "setup/run/record.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "tools/check/check.h"
#include "tools/check/key_view.h"
#include "tools/check/medium.h"
#include "tools/check/messages.h"
#include "tools/check/report.h"
#include "tools/compress/lzcompress.h"

namespace {

using check::Severity;
using toltest::ScratchFolder;
using toltest::ShiftJisLines;

// Severities are written as one letter so that a row of kCases stays short; E has to be written in
// a row, because a row that leaves the severity out gets W.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// One row of kCases, filled by position. A row that gives told must therefore write the severity
// before it, even when that is the default W, and a row without extra files still writes {} to
// reach code.
struct Case {
  const char* what;
  // Kept as bytes, not as text in one encoding, so that a row can hold a mark, UTF-16 or bytes
  // that are valid in no encoding. MakeMedium passes it through Named, so the file on the medium
  // can be longer than what the row shows.
  std::string script;                         // the bytes of SETUP.INI
  // Paths relative to the medium, with / between folders; MakeMedium creates the folders on the
  // way.
  std::map<std::string, std::string> files;   // more files on the medium
  const char* code;                           // "" for a medium that checks clean
  // Counted from 1 in the script as the row writes it; Named adds its sections at the end, so the
  // number holds in the file on the medium too. 0 belongs to a finding about no line, such as
  // no-setup-exe.
  int line = 0;
  Severity severity = W;
  // Searched for in the English message with find, and an empty text is found at position 0 of any
  // string, so a row that leaves it out passes that check.
  const char* told = "";                      // a text that the English message holds
};

// lastChar is stored with the data as the letter that replaces the _ at the end of the name:
// HELP.TX_ packed with 'T' is installed as HELP.TXT. '\0' stores no letter, which is what the
// lz-no-name row needs.
std::string Packed(std::string_view data, char lastChar) { return lzc::Compress(data, lastChar); }

// The rows pass 0x8664 for a 64-bit x86 file and 0x14C for a 32-bit one. The architecture rows
// depend on this number and not on the file's name, and one clean row cuts the result to 0x84
// bytes to get a file that no longer counts as a PE file.
std::string Pe(unsigned machine) { return toltest::PeStart(machine); }

// Starts with the little-endian mark FF FE, by which Named recognises it and leaves it alone. The
// script therefore has to bring its own UnSetupKey, Version and Publisher, or the row would get
// more findings than the missing source.
const std::string kUtf16Script = std::string("\xFF\xFE", 2) + [] {
  std::string units;
  for (char c : std::string("[Title]\r\nSetup=T\r\nUnSetupKey=T\r\n[CopyFile]\r\nFile1=(App)\\NONE.TXT\r\n"
                            "[Product]\r\nVersion=1.0\r\nPublisher=T\r\n"))
    units += std::string{c, '\0'};
  return units;
}();

// A row with a code must cause that one finding and no other. Named leaves a section alone that
// the script already has, so a row with its own [Title] also gives an UnSetupKey, and one with its
// own [Product] gives Version and Publisher, unless their lack or the entry key name is the point
// of the row. The table is filled at start-up in the order of this file, so kUtf16Script has to
// stay above it.
const Case kCases[] = {
    // Errors.
    {"source missing", ShiftJisLines("[CopyFile]\nFile1=(App)\\NONE.TXT\n"), {}, "missing-source", 2, E},
    {"compressed source not LZ", ShiftJisLines("[CopyFile]\nFile1=(App)\\PROG.EX_\n"),
     {{"PROG.EX_", "MZ plain"}}, "not-lz", 2, E},
    {"read-me missing", ShiftJisLines("[Title]\nSetup=X\nUnSetupKey=X\n[Readme]\nFile=README.TXT\n"), {}, "readme-missing", 5, E},
    {"file to open not installed", ShiftJisLines("[ExecuteFile]\nFile=(App)\\GO.EXE\n"), {},
     "execute-not-installed", 2, E},
    {"value over 254", ShiftJisLines("[TopMessage]\nMessage1=" + std::string(300, 'x') + "\n"), {}, "value-cut", 2, E},
    {"Shift-JIS value over 254 bytes", ShiftJisLines("[Title]\nSetup=" + std::string(253, 'x') + "表\nUnSetupKey=X\n"), {},
     "value-cut", 2, E},
    {"invalid Shift-JIS bytes", "[Title]\r\nSetup=ok\r\nUnSetup=\x81\x20\r\nUnSetupKey=X\r\n", {}, "bad-bytes", 3, E},
    {"invalid UTF-8 after its mark", "\xEF\xBB\xBF[Title]\nSetup=\xE3\x83\nUnSetupKey=X\n", {}, "bad-bytes", 2, E},
    {"UTF-8 without its mark", "[Title]\nSetup=ok\nUnSetup=\xE3\x83\x9F\xE3\x83\xAB\nUnSetupKey=X\n", {}, "utf8-no-bom", 3, E,
     "SETUP.INI is UTF-8 without"},
    // The read-me is read by the script's rules, and told on the line that names it.
    {"read-me in UTF-8 without its mark", ShiftJisLines("[Readme]\nFile=README.TXT\n"),
     {{"README.TXT", "ミルテについて\r\n"}}, "utf8-no-bom", 2, E, "README.TXT is UTF-8 without"},
    {"read-me with invalid Shift-JIS bytes", ShiftJisLines("[Readme]\nFile=README.TXT\n"),
     {{"README.TXT", "first\r\nsecond \x81\x20\r\n"}}, "bad-bytes", 2, E, "line 2 of the read-me README.TXT"},
    {"read-me with invalid UTF-8 after its mark", ShiftJisLines("[Readme]\nFile=README.TXT\n"),
     {{"README.TXT", "\xEF\xBB\xBFok\n\xE3\x83\n"}}, "bad-bytes", 2, E, "holds bytes that are not valid UTF-8"},
    {"UTF-16 line numbers", kUtf16Script, {}, "missing-source", 5, E},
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
    {"root in lower case, a first-level key", ShiftJisLines("[DeleteRegistry]\nKey1=(local)\n"), {}, "token-case", 2, E,
     "the key is HKEY_CURRENT_USER\\(local)"},
    {"key to delete, root in lower case", ShiftJisLines("[DeleteRegistry]\nKey1=(local)\\SOFTWARE\\Tool\n"), {}, "token-case", 2,
     E, "the key is HKEY_CURRENT_USER\\(local)\\SOFTWARE\\Tool"},
    {"unknown platform", ShiftJisLines("[Product]\nVersion=1.0\nPlatform=amd64\nPublisher=P\n"), {}, "bad-platform", 3, E},
    {"tree folder missing", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\plugins\n"), {}, "tree-missing", 2, E},
    {"tree above the medium", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\..\n"), {}, "tree-no-folder", 2, E},
    {"tree file with a comma", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n"), {{"p/a,b.txt", "x"}}, "tree-comma",
     2, E},
    {"compressed tree file not LZ", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n"), {{"p/q/X.EX_", "MZ"}}, "not-lz",
     2, E},
    {"tree file name ending in a dot", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n"),
     {{"p/a.txt", "a"}, {"p/q/X.DLL.", "x"}}, "name-trailing-dot", 2, E},
    {"tree folder name ending in a blank", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n"),
     {{"p/a.txt", "a"}, {"p/old /b.txt", "b"}}, "name-trailing-dot", 2, E},
    {"icon without a path token", ShiftJisLines("[Product]\nIcon=C:\\Tool\\TOOL.ICO\nVersion=1.0\nPublisher=P\n"), {}, "icon-no-token", 2, E},
    // A mistaken token changes where the item goes: an error that names where it would go.
    {"icon token in lower case", ShiftJisLines("[Product]\nIcon=(app)\\P.ICO\nVersion=1.0\nPublisher=P\n"), {}, "token-case", 2, E, "(app)\\P.ICO"},
    {"token in lower case", ShiftJisLines("[MakeFolder]\nFolder1=(app)\\DATA\n"), {}, "token-case", 2, E,
     "it is (app)\\DATA\\, a path relative to the folder that setup runs in"},
    {"compressed file, token in capitals",
     ShiftJisLines("[CopyFile]\nFile2=(APP)\\HELP\\KANTAN.HL_\n"), {{"KANTAN.HL_", Packed("help", 'P')}}, "token-case", 2,
     E, "it is (APP)\\HELP\\KANTAN.HLP, a path relative"},
    {"file to open, token in lower case", ShiftJisLines("[ExecuteFile]\nFile=(app)\\GO.EXE\n"), {}, "token-case", 2, E},
    {"root token in lower case", ShiftJisLines("[Registry]\nKey1=(local)\\SOFTWARE\\X\nName1=A\nValue1=1\n"), {},
     "token-case", 2, E, "the key is HKEY_CURRENT_USER\\SOFTWARE\\X"},
    {"no such place token", ShiftJisLines("[CopyFile]\nFile1=(App)\\A.EXE\n[ShortCut]\nMake1=(App)\\A.EXE\nName1=(Dks)\\ツール\n"),
     {{"A.EXE", "a"}}, "unknown-token", 5, E, "the link is made in the Start menu's Programs folder as ツール.lnk"},
    {"place token in lower case", ShiftJisLines("[CopyFile]\nFile1=(App)\\A.EXE\n[ShortCut]\nMake1=(App)\\A.EXE\nName1=(dsk)\\A\n"),
     {{"A.EXE", "a"}}, "token-case", 5, E, "as A.lnk"},
    {"(App) in the default folder", ShiftJisLines("[DefaultFolder]\nFolder=(App)\\Tool\n"), {}, "unknown-token", 2, E,
     "it is (App)\\Tool\\, a path relative"},
    {"tree token in lower case", ShiftJisLines("[CopyFolder]\nFolder1=(app)\\p\n"), {{"p/a.txt", "a"}}, "token-case", 2, E},
    // Warnings.
    {"no entry key name of its own", ShiftJisLines("[Title]\nSetup=Tool\n"), {}, "no-entry-key", 1},
    {"type token in lower case: the data changes, not the place",
     ShiftJisLines("[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=(int)5\n"), {}, "token-case", 4},
    {"path token in a value", ShiftJisLines("[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=Path\nValue1=(Str)(App)\\\n"),
     {}, "value-token", 4, W, "the value is the text \"(App)\\\""},
    {"path token in a value without type", ShiftJisLines("[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=Path\nValue1=(app)\\x\n"),
     {}, "value-token", 4, W, "(app) in the data"},
    {"token without backslash", ShiftJisLines("[MakeFolder]\nFolder1=(App)DATA\n"), {}, "token-backslash", 2},
    {"default folder token without backslash", ShiftJisLines("[DefaultFolder]\nFolder=(Prg)Tool\n"), {},
     "token-backslash", 2},
    {"path without token", ShiftJisLines("[MakeFolder]\nFolder1=C:\\TOOLS\n"), {}, "no-token", 2},
    {"welcome line past the fifth", ShiftJisLines("[TopMessage]\nMessage6=x\n"), {}, "key-range", 2},
    {"leading zero", ShiftJisLines("[Registry]\nKey01=(Cuser)\\X\n"), {}, "key-leading-zero", 2},
    {"numbered file over a tree's file",
     ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n[CopyFile]\nFile1=(App)\\p\\A.TXT\n"),
     {{"p/a.txt", "a"}, {"A.TXT", "b"}}, "duplicate-destination", 4},
    {"trees that overlap", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\nFolder2=(App)\\p,/L\n"),
     {{"p/a.txt", "a"}, {"p/b.txt", "b"}}, "tree-overlap", 3},
    {"unknown section", ShiftJisLines("[Title]\nSetup=X\nUnSetupKey=X\n[CopyFiles]\nFile1=(App)\\A.EXE\n"), {}, "unknown-section", 4},
    {"unknown key", ShiftJisLines("[Title]\nSetupp=X\nUnSetupKey=X\n"), {}, "unknown-key", 2},
    {"line without equals", ShiftJisLines("[Title]\nUnSetup\nUnSetupKey=X\n"), {}, "no-equals", 2},
    {"line before any section", ShiftJisLines("Setup=X\n[Title]\nUnSetupKey=X\n"), {}, "no-section", 1},
    {"header without bracket", ShiftJisLines("[Title]\n[Readme\nSetup=X\nUnSetupKey=X\n"), {}, "bad-header", 2},
    {"section again", ShiftJisLines("[Title]\nSetup=A\nUnSetupKey=A\n[title]\nUnSetup=B\n"), {}, "duplicate-section", 4},
    {"key again", ShiftJisLines("[Title]\nSetup=A\nsetup=B\nUnSetupKey=A\n"), {}, "duplicate-key", 3},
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
     ShiftJisLines("[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=(Int)12x\n"), {}, "bad-integer", 4},
    {"option in lower case", ShiftJisLines("[CopyFile]\nFile1=(App)\\A.EXE,/c\n"), {{"A.EXE", "a"}}, "file-option", 2},
    {"compressed name not stored", ShiftJisLines("[CopyFile]\nFile1=(App)\\README.TX_\n"),
     {{"README.TX_", Packed("r", '\0')}}, "lz-no-name", 2},
    {"no SETUP.EXE", ShiftJisLines("[Title]\nSetup=X\nUnSetupKey=X\n"), {{"SETUP.EXE", ""}}, "no-setup-exe", 0},
    {"file to open outside", ShiftJisLines("[ExecuteFile]\nFile=(Win)\\NOTEPAD.EXE\n"), {}, "execute-outside", 2},
    {"shortcut to nothing", ShiftJisLines("[ShortCut]\nMake1=(App)\\A.EXE\n"), {}, "shortcut-not-installed", 2},
    {"default folder two levels deep", ShiftJisLines("[DefaultFolder]\nFolder=(Prg)\\Maker\\Tool\n"), {},
     "target-deep", 2},
    {"default folder at a drive's root", ShiftJisLines("[DefaultFolder]\nFolder=(Boo)\\Tool\n"), {},
     "target-unprotected", 2},
    {"default folder as a plain path", ShiftJisLines("[Title]\nSetup=X\nUnSetupKey=X\n[DefaultFolder]\nFolder=D:\\Tools\n"), {},
     "target-unprotected", 5},
    {"64-bit library for the 32-bit system folder", ShiftJisLines("[CopyFile]\nFile1=(Sys)\\A.DLL\n"),
     {{"A.DLL", Pe(0x8664)}}, "system-architecture", 2},
    {"compressed 32-bit control for the 64-bit system folder",
     ShiftJisLines("[CopyFile]\nFile1=(Sys)\\B.OC_\n[Product]\nPlatform=x64\nVersion=1.0\nPublisher=P\n"),
     {{"B.OC_", Packed(Pe(0x14C), 'X')}}, "system-architecture", 2},
    {"64-bit program, values in the 32-bit view",
     ShiftJisLines("[CopyFile]\nFile1=(App)\\P.EXE\n[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=1\n"),
     {{"P.EXE", Pe(0x8664)}}, "registry-view", 2},
    // Warnings for package channels and deployment as the system account.
    {"no version", ShiftJisLines("[Product]\nPublisher=P\n"), {}, "no-version", 1},
    {"empty publisher", ShiftJisLines("[Title]\nUnSetupKey=T\n[Product]\nVersion=2.0\nPublisher=\n"), {},
     "no-publisher", 3},
    {"value below (Cuser)", ShiftJisLines("[Registry]\nKey1=(Cuser)\\Software\\T\nName1=N\nValue1=1\n"), {},
     "registry-current-user", 2},
    {"value below no root token", ShiftJisLines("[Registry]\nKey7=Software\\T\nName7=N\nValue7=(Int)1\n"), {},
     "registry-current-user", 2},
    // Media that check clean.
    {"tree with same names apart, keys past 99 with gaps",
     ShiftJisLines("[CopyFolder]\nFolder1=(App)\\Plugins,/L\n[CopyFile]\nFile150=(App)\\plugins\\b\\EXTRA.TXT\n"
                   "File7=(App)\\A.EXE\n[ShortCut]\nMake30=(App)\\plugins\\a\\qt.conf\nName30=(Sta)\\Q\n"
                   "[ExecuteFile]\nFile=(App)\\PLUGINS\\B\\C\\LIB.DLL\n"),
     {{"plugins/a/qt.conf", "a"}, {"plugins/b/qt.conf", "b"}, {"plugins/b/c/LIB.DL_", Packed("l", 'L')},
      {"EXTRA.TXT", "e"}, {"A.EXE", "a"}}, ""},
    {"64-bit product",
     ShiftJisLines("[Product]\nplatform=X64\nVersion=1.0\nPublisher=P\nURL=https://example.com/\nIcon=(App)\\P.EXE\n"
                   "[CopyFile]\nFile1=(App)\\P.EXE\nFile2=(Sys)\\A.DLL\n"
                   "[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=1\n"),
     {{"P.EXE", Pe(0x8664)}, {"A.DLL", Pe(0x8664)}}, ""},
    {"32-bit product, files that are no PE files",
     ShiftJisLines("[CopyFile]\nFile1=(App)\\P.EXE\nFile2=(Sys)\\A.DLL\nFile3=(Sys)\\C.DLL\nFile4=(App)\\Q.EXE\n"
                   "[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=1\n"),
     {{"P.EXE", Pe(0x14C)}, {"A.DLL", Pe(0x14C)}, {"C.DLL", "MZ but short"}, {"Q.EXE", Pe(0x8664).substr(0, 0x84)}}, ""},
    {"read-me in UTF-8 with its mark", ShiftJisLines("[Readme]\nFile=README.TXT\n"),
     {{"README.TXT", "\xEF\xBB\xBFミルテについて\r\n"}}, ""},
    {"read-me in UTF-16 with its mark", ShiftJisLines("[Readme]\nFile=README.TXT\n"),
     {{"README.TXT", std::string("\xFF\xFE\xDF\x30\r\0\n\0", 8)}}, ""},
    {"read-me in Shift-JIS", ShiftJisLines("[Readme]\nFile=README.TXT\n"), {{"README.TXT", ShiftJisLines("ミルテ\n")}}, ""},
    {"names found without case, read-me with a backslash",
     ShiftJisLines("; product\n[Readme]\nFile=\\docs\\read me.txt\n[CopyFile]\nFile1=(App)\\Prog.Exe,/F\n"
                   "[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Sta)\\Tool\\ツール\n[ExecuteFile]\nFile=(App)\\prog.exe\n"),
     {{"DOCS/READ ME.TXT", "r"}, {"PROG.EXE", "p"}}, ""},
    {"sub-folders in order, compressed file, registry",
     "\xEF\xBB\xBF[MakeFolder]\nFolder1=(App)\\A\nFolder2=(App)\\A\\B\n[CopyFile]\nFile1=(App)\\A\\B\\README.TX_,/L\n"
     "[Registry]\nKey1=(Local)\\SOFTWARE\\T\nName1=N\nValue1=(Int)$1F\n[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\T\n",
     {{"README.TX_", Packed("r", 'T')}}, ""},
};

// A script that names its Add/Remove Programs key, version and publisher, as a product's
// script should: the script, and after it a [Title] section with an UnSetupKey and a
// [Product] section with a Version and a Publisher where it has none (a script in UTF-16
// stays as it is).
std::string Named(std::string script) {
  // In UTF-16 a zero byte follows each ASCII letter, so the searches below would not find [Title],
  // and single-byte text added at the end would not be valid UTF-16.
  if (script.starts_with("\xFF\xFE")) return script;
  if (script.find("[Title]") == std::string::npos) script += "\r\n[Title]\r\nUnSetupKey=Tollik\r\n";
  if (script.find("[Product]") == std::string::npos) script += "\r\n[Product]\r\nVersion=1.0\r\nPublisher=Tollik\r\n";
  return script;
}

// A medium with SETUP.EXE, the script and the case's files ("SETUP.EXE" with an empty
// text takes it away).
void MakeMedium(const ScratchFolder& dir, const Case& c) {
  dir.Write("SETUP.INI", Named(c.script));
  // Stays true unless the case takes the program away, and is acted on after the loop. A case that
  // gave SETUP.EXE other bytes would have them overwritten there with MZ.
  bool setupExe = true;
  for (const auto& [name, bytes] : c.files) {
    if (name == "SETUP.EXE" && bytes.empty()) {
      setupExe = false;
      continue;
    }
    std::filesystem::path path = std::filesystem::path(dir.File(name));
    // For p/q/X.EX_ this makes p and p/q before the file is written. For a name without a folder
    // the parent is the medium itself, which exists, and the call changes nothing.
    std::filesystem::create_directories(path.parent_path());
    ScratchFolder::WriteAt(dir.File(name), bytes);
  }
  // Two bytes are enough: the clean rows show that the checker then has nothing to say about the
  // program.
  if (setupExe) dir.Write("SETUP.EXE", "MZ");
}

TEST(SetupCheck, EachFindingOnceOnItsLine) {
  // Pairs of rows mark where a rule begins. For the length of a value, 253 times x and 表, which
  // takes two bytes in Shift-JIS, make 254 characters but 255 bytes, and the row expects
  // value-cut: the limit of 254 counts bytes.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row. A file left over from an earlier row, such as A.EXE, could supply a
    // source that a later row expects to be missing.
    ScratchFolder dir;
    MakeMedium(dir, c);
    check::CheckResult r = check::CheckMedium(dir.File(""));
    // A fatal result means that the script was not checked, so there are no findings to compare.
    // ASSERT leaves the whole test here, so the rows after a failing one are not run.
    ASSERT_EQ(r.fatal, check::Fatal::None);
    // Built before the checks so that a failure shows what was found instead, with codes and
    // lines; the number of findings alone would not tell which rule fired.
    std::string found;
    for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
    // A clean medium has to pass the strict exit code as well, so even a warning would fail the
    // row. The continue is needed because the code below takes the first finding, and here there
    // is none.
    if (*c.code == '\0') {
      EXPECT_TRUE(r.findings.empty()) << found;
      EXPECT_EQ(check::ExitCodeOf(r), 0);
      EXPECT_EQ(check::ExitCodeOf(r, true), 0);
      continue;
    }
    // Must come before front(), which may not be called on an empty list. It also fails a row
    // whose script sets off a second rule by accident.
    ASSERT_EQ(r.findings.size(), 1u) << found;
    const check::Finding& f = r.findings.front();
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.severity, c.severity);
    // Errors give 1 and warnings alone give 0; the second argument, true, makes a warning give 1
    // as well. The test of media that cannot be checked expects 2 for those.
    EXPECT_EQ(check::ExitCodeOf(r), c.severity == E ? 1 : 0);
    EXPECT_EQ(check::ExitCodeOf(r, true), 1) << "--strict fails on a warning too";
    // The finding holds a code and arguments, and the text is made from them for each language, so
    // a placeholder can be left unfilled in one language and not in the other.
    for (check::Lang lang : {check::Lang::Ja, check::Lang::En}) {
      std::string message = check::MessageOf(f, lang);
      EXPECT_FALSE(message.empty());
      // A brace or one of the two closing marks below would be a piece of the message's pattern
      // left in the text. For the same reason a row must not lead to a message that quotes a brace
      // from the script, such as a key named by a GUID.
      EXPECT_EQ(message.find("{"), std::string::npos) << message;
      EXPECT_EQ(message.find("?}"), std::string::npos) << message;
      EXPECT_EQ(message.find("!}"), std::string::npos) << message;
    }
    EXPECT_NE(check::MessageOf(f, check::Lang::En).find(c.told), std::string::npos) << check::MessageOf(f, check::Lang::En);
  }
}

// Without a [Product] section both details that package channels match on are missing,
// for the script as a whole; a value under a misspelt root token is told once, as such.
TEST(SetupCheck, ChannelDetailsMissingWithoutProduct) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  // Written without Named, which would add the [Product] section whose absence is tested.
  // UnSetupKey is given so that no finding about the entry key name joins the list.
  dir.Write("SETUP.INI", ShiftJisLines("[Title]\nUnSetupKey=T\n[Registry]\nKey1=(cuser)\\Software\\T\nName1=N\nValue1=1\n"));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::string found;
  for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
  EXPECT_EQ(found, "no-version at 0; no-publisher at 0; token-case at 4; ");
  EXPECT_EQ(check::ExitCodeOf(r), 1) << "a root token in other letters changes where the value goes";
}

// One medium goes through findings, summary and rendered text. The script has a file for each fate
// checked below, a shortcut with a name and one without, and a registry key with a root token and
// one without, so that the summary has to tell them apart.
TEST(SetupCheck, SummaryFollowsTheInstallAndTheUninstall) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  dir.Write("PROG.EXE", "p");
  dir.Write("HELP.TX_", Packed("h", 'T'));
  dir.Write("KEEP.DAT", "k");
  dir.Write("X.DLL", "d");
  dir.Write("ASK.DLL", "d");
  // The five files appear in the summary in the order of their numbers, and the checks below use
  // that position: File2 is files[1]. Moving a line here also shifts the line number expected for
  // Key2.
  dir.Write("SETUP.INI", Named(ShiftJisLines(
                             "[DefaultFolder]\nFolder=(Prg)\\Tool\n"
                             "[MakeFolder]\nFolder1=(App)\\DOC\n"
                             "[CopyFile]\nFile1=(App)\\PROG.EXE\nFile2=(App)\\DOC\\HELP.TX_,/C\nFile3=(App)\\KEEP.DAT,/L\n"
                             "File4=(Sys)\\X.DLL\nFile5=(Sys)\\ASK.DLL,/C\n"
                             "[ShortCut]\nMake1=(App)\\PROG.EXE\nName1=(Dsk)\\Tool\nMake2=(App)\\PROG.EXE\n"
                             "[Registry]\nKey1=(Local)\\SOFTWARE\\Maker\\Tool\nName1=Path\nValue1=(Str)C:\\x\n"
                             "Key2=SOFTWARE\\Other\nName2=Count\nValue2=(Int)-5\n"
                             "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Maker\n")));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  // A key without a root token lies below HKEY_CURRENT_USER, where the system account's
  // installs write into its own hive.
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].code, "registry-current-user");
  // Key2 is the nineteenth line of the script: 2 lines of [DefaultFolder], 2 of [MakeFolder], 6 of
  // [CopyFile], 4 of [ShortCut], then the [Registry] header and the three lines of Key1.
  EXPECT_EQ(r.findings[0].line, 19);
  const check::Summary& s = r.summary;
  // Folders in the summary end with a backslash, so a file's path is the folder followed by the
  // name, and the comparisons here have to include it.
  EXPECT_EQ(s.targetFolder, "C:\\Program Files\\Tool\\");
  ASSERT_EQ(s.folders.size(), 1u);
  EXPECT_EQ(s.folders[0].path, "C:\\Program Files\\Tool\\DOC\\");
  ASSERT_EQ(s.files.size(), 5u);
  // HELP.TX_ is listed by its installed name: the T stored in the compressed file takes the place
  // of the _.
  EXPECT_EQ(s.files[1].destination, "C:\\Program Files\\Tool\\DOC\\HELP.TXT");
  EXPECT_TRUE(s.files[1].compressed);
  using check::FileFate;
  // In the order File1 to File5. Without an option a file below (App) is deleted, but one in (Sys)
  // is kept as a library. ,/C asks in both places, as HELP.TXT and ASK.DLL show, and ,/L keeps.
  const FileFate fates[] = {FileFate::Delete, FileFate::Ask, FileFate::Keep, FileFate::KeepLibrary, FileFate::Ask};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.files[i].fate, fates[i]) << i;
  ASSERT_EQ(s.shortcuts.size(), 2u);
  EXPECT_EQ(s.shortcuts[0].place, check::Place::Desktop);
  EXPECT_EQ(s.shortcuts[0].name, "Tool");
  // Make2 has no Name2, so the link falls back to the Start menu and to the file name of its
  // target.
  EXPECT_EQ(s.shortcuts[1].place, check::Place::StartMenu);
  EXPECT_EQ(s.shortcuts[1].name, "PROG.EXE");
  ASSERT_EQ(s.registry.size(), 2u);
  // Keys are named as they lie: an x86 product's machine keys in the 32-bit view.
  EXPECT_EQ(s.registry[0].key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Maker\\Tool");
  // The type token (Str) is not part of the data. For (Int) the type shows in the integer flag and
  // the data is the number as text, here -5.
  EXPECT_EQ(s.registry[0].data, "C:\\x");
  // Removed although [DeleteRegistry] does not name this key: it names SOFTWARE\Maker, and
  // deleting that takes Maker\Tool with it. No deleted key covers SOFTWARE\Other, so the second
  // value stays.
  EXPECT_TRUE(s.registry[0].removed);
  EXPECT_EQ(s.registry[1].key, "HKEY_CURRENT_USER\\SOFTWARE\\Other");
  EXPECT_TRUE(s.registry[1].integer);
  EXPECT_EQ(s.registry[1].data, "-5");
  EXPECT_FALSE(s.registry[1].removed);
  // KEEP.DAT (,/L) keeps the target folder: it is no folder removed when empty.
  EXPECT_EQ(s.uninstall.folders, std::vector<std::string>{"C:\\Program Files\\Tool\\DOC\\"});
  ASSERT_EQ(s.uninstall.keptFolders.size(), 1u);
  EXPECT_EQ(s.uninstall.keptFolders[0].path, "C:\\Program Files\\Tool\\");
  EXPECT_TRUE(s.uninstall.keptFolders[0].target);
  EXPECT_EQ(s.uninstall.keptFolders[0].files, std::vector<std::string>{"C:\\Program Files\\Tool\\KEEP.DAT"});
  // The key is listed as [DeleteRegistry] gives it, so the parent Maker and not Maker\Tool, and
  // moved to the 32-bit view like the values.
  EXPECT_EQ(s.uninstall.registryKeys, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Maker"});
  EXPECT_EQ(s.uninstall.recordFile, "C:\\Program Files\\Tool\\UNSETUP.INI");
  // The last part is the UnSetupKey that Named added, as the script has no [Title] of its own.
  EXPECT_EQ(s.uninstall.entryKey,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tollik");
  // What stays, and why, each heading with its items.
  const std::string text = check::RenderText(r, check::Lang::En);
  // Cut at the heading, because the same paths occur earlier in the text, in the list of files,
  // and would be found there. If the heading is missing, find returns npos and substr throws
  // std::out_of_range, which fails the test.
  const std::string stays = text.substr(text.find("== What stays after the uninstall"));
  // Each text joins the end of a heading, its count in brackets and the items below it, so a file
  // under the wrong heading fails. HELP.TXT and ASK.DLL share the heading for files that are asked
  // about, hence (2).
  for (const char* told : {"files marked to stay (,/L; a reinstall overwrites them) (1)\n    C:\\Program Files\\Tool\\KEEP.DAT",
                           "when the user answers No, and always in an unattended uninstall (2)\n"
                           "    C:\\Program Files\\Tool\\DOC\\HELP.TXT\n    C:\\Windows\\SysWOW64\\ASK.DLL",
                           "(no ,/F or ,/C: other programs may use them) (1)\n    C:\\Windows\\SysWOW64\\X.DLL",
                           "C:\\Program Files\\Tool\\ (the target folder)  holds C:\\Program Files\\Tool\\KEEP.DAT"})
    EXPECT_NE(stays.find(told), std::string::npos) << told << "\n" << stays;
}

// (Sys) is the system folder of the platform's view, as setup resolves it on 64-bit Windows.
TEST(SetupCheck, PlatformPicksTheSystemFolder) {
  // The first pair spells out its type because the list's type is deduced from it; the second is
  // then converted to the same. With the empty text Named adds a [Product] section that has no
  // Platform, and that means the 32-bit view.
  for (const auto& [product, system] : {std::pair<std::string, std::string>{"", "C:\\Windows\\SysWOW64"},
                                        {"[Product]\nPlatform=x64\nVersion=1.0\nPublisher=P\n", "C:\\Windows\\system32"}}) {
    SCOPED_TRACE(product);
    ScratchFolder dir;
    dir.Write("SETUP.EXE", "MZ");
    dir.Write("X.DLL", "d");
    dir.Write("SETUP.INI", Named(ShiftJisLines(product + "[CopyFile]\nFile1=(Sys)\\X.DLL\n")));
    check::CheckResult r = check::CheckMedium(dir.File(""));
    ASSERT_EQ(r.fatal, check::Fatal::None);
    // X.DLL holds one byte and is no PE file, so it has no architecture that could clash with the
    // system folder.
    EXPECT_TRUE(r.findings.empty());
    EXPECT_EQ(r.summary.systemFolder, system);
    ASSERT_EQ(r.summary.files.size(), 1u);
    EXPECT_EQ(r.summary.files[0].destination, system + "\\X.DLL");
    EXPECT_EQ(r.summary.files[0].fate, check::FileFate::KeepLibrary);
  }
}

TEST(SetupCheck, SummaryLeavesOutWhatTheUninstallRefuses) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  // UnSetupKey without = gives no value, and the title "." that comes next cannot be a key name,
  // so the install needs its fallback. Of the three keys to delete, SOFTWARE\Classes and SOFTWARE
  // are shared, while Tool.Document below Classes is the product's own.
  dir.Write("SETUP.INI", ShiftJisLines("[Title]\nSetup=Tool\nUnSetupKey\nUnSetup=.\n[DefaultFolder]\nFolder=(Prg)\\Tool\n"
                                       "[DeleteRegistry]\nKey1=(Local)\\SOFTWARE\\Classes\n"
                                       "Key2=(Local)\\SOFTWARE\\Classes\\Tool.Document\nKey3=(Local)\\SOFTWARE\n"
                                       "[Product]\nVersion=1.0\nPublisher=P\n"));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::string found;
  for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
  // A line without "=" gives no name: the uninstall title below it does.
  EXPECT_EQ(found, "no-equals at 3; bad-entry-key at 4; delete-shared at 8; delete-shared at 10; ");
  // ASSERT, because findings[1] is read below; by the order just checked it is the bad-entry-key
  // finding.
  ASSERT_EQ(r.findings.size(), 4u);
  // The entry that the install falls back to, named after the target folder.
  const std::string name = tol::SafeEntryKeyName("", "C:\\Program Files\\Tool\\");
  EXPECT_EQ(name.rfind("TollikSetup-", 0), 0u);
  EXPECT_EQ(tol::UninstallEntryKeyPath(name).rfind("SOFTWARE\\", 0), 0u);
  EXPECT_EQ(r.summary.uninstall.entryKey,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" + tol::UninstallEntryKeyPath(name).substr(9));
  // The reader has to learn both the name that will be used and the folder that it is made from.
  const std::string message = check::MessageOf(r.findings[1], check::Lang::En);
  EXPECT_NE(message.find(name), std::string::npos) << message;
  EXPECT_NE(message.find("C:\\Program Files\\Tool\\"), std::string::npos) << message;
  // Tool.Document stands directly below SOFTWARE\Classes although the product is 32-bit, because
  // both views share that part of Classes. The two refused keys are absent.
  EXPECT_EQ(r.summary.uninstall.registryKeys,
            std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Tool.Document"});
}

// The keys of the uninstall's table: an error for each shared one, on its line; the
// summary removes the product's own whole.
TEST(SetupCheck, DeleteSharedForEachKeyTheUninstallKeepsWhole) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  // The script and both expectations grow in the same loop, so a key added to the table is covered
  // here without another change.
  std::string script = "[Title]\nUnSetupKey=Tool\n[DeleteRegistry]\n";
  std::string expected;
  std::vector<std::string> removed;
  int line = 4;  // of the first key
  for (const auto& key : toltest::kListedKeys) {
    const std::string entry = toltest::ListedKeyEntry(key, "Tool", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    script += "Key" + std::to_string(line - 3) + "=" + entry + "\n";
    // A key lands in one of the two expectations: a shared one as a finding on its line, the
    // product's own as a key that the uninstall removes.
    if (!key.own) {
      expected += "delete-shared at " + std::to_string(line) + "; ";
    } else {
      // Split by the same function that setup uses, then joined again with the full name of the
      // root. A root other than the first two is named HKEY_CLASSES_ROOT here, so an own key below
      // yet another root would need a branch of its own.
      const tol::RegistryKeyEntry split = tol::SplitDeleteRegistryKey(entry);
      removed.push_back(std::string(split.root == tol::RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\"
                                    : split.root == tol::RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER\\"
                                                                                   : "HKEY_CLASSES_ROOT\\") +
                        split.path);
    }
    // Counts the product's own keys too, as they take a line in the script although they cause no
    // finding.
    ++line;
  }
  // In the 64-bit view, where every key lies as the script names it.
  dir.Write("SETUP.INI", ShiftJisLines(script + "[Product]\nPlatform=x64\nVersion=1.0\nPublisher=P\n"));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::string found;
  for (const auto& f : r.findings) found += f.code + " at " + std::to_string(f.line) + "; ";
  EXPECT_EQ(found, expected);
  std::vector<std::string> summary = r.summary.uninstall.registryKeys;
  // Both lists are sorted, so the order in which the summary lists the keys does not matter here;
  // a key missing, added or listed twice still fails.
  std::sort(summary.begin(), summary.end());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(summary, removed);
}

// Where 64-bit Windows keeps a key of an x86 install (the 32-bit view), and of an x64 one.
TEST(SetupCheck, KeysAreNamedWhereTheyLie) {
  const std::string guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
  // First the key as the script names it, then where it lies for an x86 product. SOFTWARE\Maker
  // moves below WOW6432Node, a path that already names that node stays, and so do the parts that
  // both views share, such as Fonts, Policies and Services. Below Classes the node goes in after
  // Classes, and just for parts such as CLSID and Interface.
  const std::pair<std::string, std::string> cases[] = {
      {"(Local)\\SOFTWARE\\Maker\\Tool", "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Maker\\Tool"},
      {"(Local)\\Software\\Wow6432Node\\Maker", "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Maker"},
      {"(Local)\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"(Local)\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
      {"(Local)\\SOFTWARE\\Policies\\Maker", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Maker"},
      {"(Local)\\SOFTWARE\\Classes\\Tool.Document", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Tool.Document"},
      {"(Local)\\SOFTWARE\\Classes\\CLSID\\" + guid, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\" + guid},
      {"(Local)\\SYSTEM\\CurrentControlSet\\Services\\Tool", "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tool"},
      {"(Class)\\CLSID\\" + guid, "HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + guid},
      {"(Class)\\.tool", "HKEY_CLASSES_ROOT\\.tool"},
      {"(Cuser)\\Software\\Maker", "HKEY_CURRENT_USER\\Software\\Maker"},
      {"(Cuser)\\Software\\Classes\\Interface\\" + guid, "HKEY_CURRENT_USER\\Software\\Classes\\WOW6432Node\\Interface\\" + guid},
      {"(Users)\\.DEFAULT\\Software\\Maker", "HKEY_USERS\\.DEFAULT\\Software\\Maker"},
  };
  std::string script = "[Title]\nUnSetupKey=Tool\n[Registry]\n";
  // Numbered from 1 in the order of the table, so entry i of the summary belongs to cases[i].
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i + 1);
    script += "Key" + n + "=" + cases[i].first + "\nName" + n + "=V\nValue" + n + "=1\n";
  }
  // The same keys for both platforms, so that a difference between the two results comes from the
  // platform alone.
  for (const bool x64 : {false, true}) {
    SCOPED_TRACE(x64 ? "x64" : "x86");
    ScratchFolder dir;
    dir.Write("SETUP.EXE", "MZ");
    // Neither script has a version and some keys lie below (Cuser), so findings are to be
    // expected; the test looks at the summary and leaves them aside.
    dir.Write("SETUP.INI", ShiftJisLines(script + (x64 ? "[Product]\nPlatform=x64\n" : "")));
    check::CheckResult r = check::CheckMedium(dir.File(""));
    ASSERT_EQ(r.fatal, check::Fatal::None);
    ASSERT_EQ(r.summary.registry.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // For x64 the expected text is the script's key with its root written out, since nothing is
      // redirected there; the second column of the table applies to x86 alone.
      const tol::RegistryKeyEntry written = tol::SplitRegistryKey(cases[i].first);
      EXPECT_EQ(r.summary.registry[i].key, x64 ? check::KeyText(written) : cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(r.summary.uninstall.entryKey,
              std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + (x64 ? "" : "WOW6432Node\\") +
                  "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool");
  }
}

TEST(SetupCheck, TreesInTheSummaryAndTheUninstall) {
  ScratchFolder dir;
  dir.Write("SETUP.EXE", "MZ");
  dir.Write("SETUP.INI", Named(ShiftJisLines("[DefaultFolder]\nFolder=(Prg)\\Tool\n[CopyFolder]\nFolder2=(App)\\rt\\plugins,/L\n"
                                             "Folder1=(App)\\docs\n")));
  for (const char* name : {"rt/plugins/a/qt.conf", "rt/plugins/b/qt.conf", "docs/read me.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    ScratchFolder::WriteAt(dir.File(name), "x");
  }
  // A folder without files is part of the tree as well: it is expected among the tree's folders
  // and among those that the uninstall removes.
  std::filesystem::create_directories(dir.File("rt/plugins/empty"));
  // Written after the loop because the loop has created docs by then.
  ScratchFolder::WriteAt(dir.File("docs/MANUAL.TX_"), Packed("manual", 'T'));
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  EXPECT_EQ(r.findings.size(), 0u) << check::RenderText(r, check::Lang::En);
  const check::Summary& s = r.summary;
  ASSERT_EQ(s.trees.size(), 2u);
  const std::string t = "C:\\Program Files\\Tool\\";
  EXPECT_EQ(s.trees[0].source, "docs\\");
  ASSERT_EQ(s.trees[0].files.size(), 2u);
  EXPECT_EQ(s.trees[0].files[0].destination, t + "docs\\MANUAL.TXT") << "expanded, in upper case";
  EXPECT_TRUE(s.trees[0].files[0].compressed);
  // Folder1 has no option, so its files are deleted like single files below (App). The files of
  // Folder2 take ,/L from the tree's own line and are kept.
  EXPECT_EQ(s.trees[0].files[1].fate, check::FileFate::Delete);
  EXPECT_EQ(s.trees[1].destination, t + "rt\\plugins\\");
  // The folders below the tree's top, in the order of their names; the top itself is told as the
  // destination.
  EXPECT_EQ(s.trees[1].folders, (std::vector<std::string>{t + "rt\\plugins\\a\\", t + "rt\\plugins\\b\\",
                                                           t + "rt\\plugins\\empty\\"}));
  ASSERT_EQ(s.trees[1].files.size(), 2u);
  EXPECT_EQ(s.trees[1].files[1].destination, t + "rt\\plugins\\b\\qt.conf");
  EXPECT_EQ(s.trees[1].files[1].fate, check::FileFate::Keep);
  // Removed when empty, the deepest first; the folders that hold the tree's ,/L files stay,
  // the target folder among them.
  EXPECT_EQ(s.uninstall.folders, (std::vector<std::string>{t + "rt\\plugins\\empty\\", t + "docs\\"}));
  std::vector<std::string> kept;
  for (const auto& folder : s.uninstall.keptFolders) kept.push_back(folder.path + std::to_string(folder.files.size()));
  // The deepest first, and b before a. The counts add up on the way to the target: one file each
  // in a and b, so two below plugins, rt and the target folder itself.
  EXPECT_EQ(kept, (std::vector<std::string>{t + "rt\\plugins\\b\\1", t + "rt\\plugins\\a\\1", t + "rt\\plugins\\2",
                                            t + "rt\\2", t + "2"}));
  const std::string text = check::RenderText(r, check::Lang::En);
  EXPECT_NE(text.find("rt\\plugins\\a\\qt.conf -> " + t + "rt\\plugins\\a\\qt.conf"), std::string::npos) << text;
  EXPECT_NE(check::RenderJson(r, check::Lang::En).find("\"trees\":[{\"line\":5,\"source\":\"docs\\\\\""),
            std::string::npos);
}

TEST(SetupCheck, TreeLinksAreToldAndNeverFollowed) {
  // The second folder lies apart from the medium, so that links in the tree can lead out of it.
  ScratchFolder dir, outside;
  dir.Write("SETUP.EXE", "MZ");
  dir.Write("SETUP.INI", Named(ShiftJisLines("[CopyFolder]\nFolder1=(App)\\p\n")));
  toltest::WriteLinkedTree(dir, outside);
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  std::vector<std::string> links;
  for (const auto& f : r.findings) {
    EXPECT_EQ(f.code, "tree-link");
    EXPECT_EQ(f.line, 2);
    EXPECT_EQ(f.severity, W);
    // The second argument names the link. A finding with another number of arguments is left out,
    // and the comparison below then fails instead of reading past the end.
    if (f.args.size() == 2) links.push_back(f.args[1]);
  }
  // A link to a folder ends with a backslash and a link to a file does not, so the message shows
  // which it is.
  EXPECT_EQ(links, (std::vector<std::string>{"p\\out\\", "p\\out.txt", "p\\self\\"}));
  ASSERT_EQ(r.summary.trees.size(), 1u);
  const auto& tree = r.summary.trees[0];
  // What remains of the tree is its one real file. No linked folder is listed, so nothing behind a
  // link is taken for part of the install.
  ASSERT_EQ(tree.files.size(), 1u);
  EXPECT_EQ(tree.files[0].source, "p\\a.txt");
  EXPECT_TRUE(tree.folders.empty());
  EXPECT_EQ(check::ExitCodeOf(r), 0);
  EXPECT_NE(check::RenderText(r, check::Lang::En).find("p\\self\\ is a link"), std::string::npos);
}

// Files that only the build puts on the medium stand in for themselves here: the
// programs as small files, and a compressed file compressed by the project's compressor
// from its original in sample/ (or, for a compressed program, from a stand-in). A file
// that is neither stays missing, and the check reports it.
void AddStandIns(const ScratchFolder& dir, const std::filesystem::path& sample) {
  const char* programs[] = {"SETUP.EXE", "startnote.exe"};
  // Looks in sample, whose files are already copied to dir, and so does not replace a real program
  // with this short text.
  for (const char* program : programs)
    if (!std::filesystem::exists(sample / program)) dir.Write(program, "MZ stand-in");
  const std::string script = dir.File("SETUP.INI");
  std::string bytes;
  tol::ReadWholeFile(script, bytes);
  // Read with setup's own parser, so the names looked for below are those that an install would
  // look for.
  const tol::ProfileSnapshot snapshot(bytes);
  for (const auto& n : script::KeyNumbersOf(snapshot.Keys(script::kCopyFile), script::kFile)) {
    std::string value = snapshot.Value(script::kCopyFile, script::NumberedKey(script::kFile, n), "");
    // Drops the options: (App)\DOC\HELP.TX_,/C becomes (App)\DOC\HELP.TX_. Without a comma find
    // returns npos and the whole value is kept.
    std::string name = value.substr(0, value.find(','));
    // Leaves HELP.TX_ from that path. If there is neither a backslash nor a colon, npos + 1 is 0
    // and the name stays whole.
    name = name.substr(name.find_last_of("\\:") + 1);
    // The test for an empty name has to come first, as back() needs a character. The folder is
    // read anew for each name, so a file written for an earlier key counts as present and is not
    // made twice.
    if (name.empty() || name.back() != '_' || check::MediumFolder(dir.File("")).FindFile(name)) continue;
    // Equal but for the last character and for case: help.txt fits HELP.TX_. The equal length
    // keeps out HELP.TX and HELP.TXT2.
    auto sameStem = [&](std::string_view original) {
      return original.size() == name.size() && tol::EqualsNoCase(original.substr(0, name.size() - 1),
                                                                 std::string_view(name).substr(0, name.size() - 1));
    };
    // Goes through the top folder of the sample alone, so an original in a sub-folder is not
    // found.
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
      std::string original = check::Utf8Path(entry.path().filename());
      // The original's own last letter is stored, so the expanded file gets its name back, in the
      // original's case.
      if (sameStem(original)) dir.Write(name, Packed(toltest::ReadBytes(check::Utf8Path(entry.path())), original.back()));
    }
    // For a program that the sample does not hold the loop above finds no original, so a name such
    // as startnote.ex_ is matched with the list of programs instead.
    for (std::string_view program : programs)
      if (sameStem(program)) dir.Write(name, Packed("MZ stand-in", program.back()));
  }
}

TEST(SetupCheck, RepositorySampleChecksWithoutErrors) {
  const std::filesystem::path sample = TOL_SAMPLE_DIR;
  // Checked first: without a script AddStandIns would find no names to make, and the later
  // failures would not point at the sample folder.
  ASSERT_TRUE(std::filesystem::exists(sample / "SETUP.INI"));
  ScratchFolder dir;
  // The test works on a copy, so the files that it adds do not end up in the repository.
  // AddStandIns reads the script from this copy, so the copy has to be made first.
  std::filesystem::copy(sample, dir.File(""), std::filesystem::copy_options::recursive);
  AddStandIns(dir, sample);
  check::CheckResult r = check::CheckMedium(dir.File(""));
  ASSERT_EQ(r.fatal, check::Fatal::None);
  // Gathers the errors with line and message, so that a failure tells what to change in the
  // sample. Warnings are left out and do not fail the test.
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
  // Each case has a folder of its own below one scratch folder, so the script of one is not seen
  // by another. The texts with zero bytes are built with a length, because a string made from the
  // bare literal would end at the first zero. The script named in lower case shows that the name
  // is found without regard to case.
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
    // The folder of the first case must not exist, for that is what it tests; the others need
    // theirs even when no script is written into it.
    if (b.fatal != check::Fatal::FolderMissing) std::filesystem::create_directory(b.folder);
    if (b.script) ScratchFolder::WriteAt(b.folder + "/" + b.script, b.bytes);
    check::CheckResult r = check::CheckMedium(b.folder);
    EXPECT_EQ(r.fatal, b.fatal);
    // 2 sets a medium that could not be checked apart from one that was checked and has errors,
    // which gives 1.
    EXPECT_EQ(check::ExitCodeOf(r), 2);
    EXPECT_FALSE(check::FatalMessage(r.fatal, r, check::Lang::Ja).empty());
    // The message names what is wrong: the missing folder or the script.
    const char* named = b.script ? b.script : b.fatal == check::Fatal::FolderMissing ? "none" : "SETUP.INI";
    EXPECT_NE(check::RenderText(r, check::Lang::En).find(named), std::string::npos);
  }
}

}  // namespace
