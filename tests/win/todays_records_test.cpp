// The records that today's media give: the install run, driven headlessly, writes the
// record of the sample medium and of a fixture (installed once and twice) byte for byte
// as the goldens in tests/fixtures/records hold them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/testfiles.h"
#include "scripted_view.h"
#include "setup/install/install_run_win.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "tools/compress/lzcompress.h"
#include "win32/edge.h"

namespace {

using toltest::ReadBytes;
using toltest::ScratchFolder;
using toltest::ScriptedView;

// The repository's folder, from this file's place in it.
std::string RepositoryFile(const std::string& relative) {
  std::string here = __FILE__;
  std::replace(here.begin(), here.end(), '/', '\\');
  if (!here.empty() && here.front() == '\\') here = "Z:" + here;
  return tol::FolderPart(tol::FolderPart(tol::FolderPart(here))) + "\\" + relative;
}

// A record with the target folder written as <T>; the registry view's line, which records
// carry since the install chooses a view, is left out.
std::string Normalised(std::string record, const std::string& target) {
  for (std::size_t at; (at = record.find(target)) != std::string::npos;) record.replace(at, target.size(), "<T>\\");
  for (std::size_t at; (at = record.find("\r\nView=")) != std::string::npos;)
    record.erase(at + 2, record.find("\r\n", at + 2) - at);
  return record;
}

void RemoveKey(HKEY root, const wchar_t* parent, const wchar_t* name) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    win32::UniqueKey key;
    if (RegOpenKeyExW(root, parent, 0, KEY_ALL_ACCESS | view, key.Put()) != ERROR_SUCCESS) continue;
    RegDeleteTreeW(key.Get(), name);
  }
}

// The keys and entries that the media's installs write.
void ForgetTheInstalls() {
  RemoveKey(HKEY_CURRENT_USER, L"Software", L"Myrte");
  RemoveKey(HKEY_CURRENT_USER, L"Software", L"TolFixture");
  RemoveKey(HKEY_LOCAL_MACHINE, L"SOFTWARE", L"Myrte");
  for (const wchar_t* name : {L"Myrte", L"Fixture", L"Fixture (2)", L"Fixture (3)"})
    RemoveKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", name);
}

TEST(InstallRun, TodaysMediaGiveTodaysRecordByteForByte) {
  struct Medium {
    const char* golden;
    std::string script;
    std::vector<std::pair<std::string, std::string>> files;
    int installs;  // a second install merges the first one's record
  };
  std::vector<Medium> media;
  {
    Medium sample{"sample.UNSETUP.INI", ReadBytes(RepositoryFile("sample\\SETUP.INI")), {}, 1};
    for (const char* name : {"README.TXT", "SAMPLE.TXT", "MYRTE.INI"})
      sample.files.emplace_back(name, ReadBytes(RepositoryFile(std::string("sample\\") + name)));
    sample.files.emplace_back("MANUAL.TX_", lzc::Compress(ReadBytes(RepositoryFile("sample\\MANUAL.TXT")), 'T'));
    sample.files.emplace_back("startnote.exe", "MZ stand-in");
    media.push_back(std::move(sample));
  }
  const std::string fixture = toltest::ShiftJisLines(
      "[Title]\nSetup=Fixture\n[MakeFolder]\nFolder1=(App)\\DATA\\SUB\nFolder2=(App)\\DATA\nFolder4=(App)\\DOCS\n"
      "[CopyFile]\nFile1=(App)\\PROG.BIN,/F\nFile2=(App)\\DATA\\NOTE.TXT,/C\nFile3=(App)\\MISSING.TXT,/F\n"
      "File5=(App)\\DOCS\\README.TX_,/L\nFile6=(App)\\NOTE.TXT,/LX\nFile99=(App)\\LAST.TXT\n"
      "[Registry]\nKey1=(Cuser)\\Software\\TolFixture\nName1=A\nValue1=(Int)1\n"
      "[DeleteRegistry]\nKey1=(Cuser)\\Software\\TolFixture\nKey20=(Cuser)\\Software\\TolFixture2\n");
  const std::vector<std::pair<std::string, std::string>> fixtureFiles = {
      {"PROG.BIN", std::string(3000, 'p')}, {"NOTE.TXT", "n"}, {"LAST.TXT", "l"},
      {"README.TX_", lzc::Compress("read me\r\n", 'T')}};
  media.push_back({"fixture.UNSETUP.INI", fixture, fixtureFiles, 1});
  media.push_back({"fixture-twice.UNSETUP.INI", fixture, fixtureFiles, 2});

  const char* out = std::getenv("TOL_RECORD_GOLDEN_OUT");  // writes what the runs give, to make the goldens
  for (const Medium& m : media) {
    SCOPED_TRACE(m.golden);
    ForgetTheInstalls();  // each medium installs into a registry without the others' keys and entries
    ScratchFolder medium, target;
    medium.Write("SETUP.INI", m.script);
    for (const auto& [name, bytes] : m.files) medium.Write(name, bytes);
    tol::MainGlobals g;
    g.SourceFolder = medium.File("");
    g.TempFolder = medium.File("");
    g.ScriptFile = medium.File("SETUP.INI");
    g.WindowsFolder = "C:\\windows";
    g.SystemFolder = "C:\\windows\\system32";
    g.ProgramFilesFolder = "C:\\Program Files";
    g.SetupTitle = tol::ReadProfile("Title", "Setup", "Tollik", g.ScriptFile);
    g.UnSetupTitle = tol::ReadProfile("Title", "UnSetup", g.SetupTitle, g.ScriptFile);
    tol::InstallChoices choices;
    choices.targetFolder = target.File("");
    g.Unattended = true;  // no question, nothing opened at the end: the record is the same
    for (int i = 0; i < m.installs; ++i) {
      ScriptedView view;
      tol::InstallRun run(g, view, choices);
      run.Run();
    }
    const std::string record = Normalised(ReadBytes(target.File("UNSETUP.INI")), target.File(""));
    if (out) ScratchFolder::WriteAt(std::string(out) + "\\" + m.golden, record);
    EXPECT_TRUE(record == ReadBytes(RepositoryFile(std::string("tests\\fixtures\\records\\") + m.golden)))
        << record;
  }
  ForgetTheInstalls();
}


}  // namespace
