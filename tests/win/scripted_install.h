// An install run of a script written into a scratch medium, headless, and the unattended
// uninstall of what it wrote from its record: for the tests that look at what a run leaves.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/testfiles.h"
#include "scripted_view.h"
#include "setup/install/install_run_win.h"
#include "setup/uninstall/uninstall_run_win.h"

namespace toltest {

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

struct Lines : tol::LogSink {
  std::vector<std::string> lines;
  void Append(std::string_view line) override { lines.emplace_back(line); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// The uninstall of what the install wrote, from its record, unattended; its failure lines.
inline std::string UninstallFromTheRecord(Install& in, tol::LogSink* log = nullptr) {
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

}  // namespace toltest
