// Measures the install and uninstall runs without a window, over a real medium, against
// the real file system and registry, and the plain copy that the install is held against.
//
// install_bench <medium folder> <target folder>
//   Runs the install as the window would with every shortcut place ticked, into a target
//   folder that is not there yet (the run makes it, as a user's first install does). Prints
//   the time of the run, of its fixed pauses and of each of its steps.
// install_bench --copy <medium folder> <target folder>
//   Copies the files that the script's [CopyFile] and [CopyFolder] name with a plain
//   CopyFileW loop into a folder that is not there yet: the work that an install cannot
//   avoid, measured as a run of its own, after the same preparation as every install.
// install_bench --uninstall <uninstall record>
//   Runs the uninstall on a copy of the record in the temporary folder, as the program
//   does when started with a record (files to be confirmed are deleted: Yes is the
//   question's default).
// The harness (bench/run.sh) prepares each run alike: nothing left to write, the inputs
// read once. Prints key=value lines (seconds, bytes, kilobytes).
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include "setup/install/collect.h"
#include "setup/install/install_run_win.h"
#include "setup/run/record.h"
#include "setup/run/texts.h"
#include "setup/script/fileio.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/files_win.h"
#include "setup/uninstall/uninstall_run_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The window's behaviour without a window: the pauses are real, every question answered
// with its first button (Yes, OK), which the boxes offer as the default. The status
// texts mark the run's steps: the time between them, less the pauses, is where it goes.
class BenchView : public tol::RunView {
 public:
  long long pausedMs = 0;       // the pauses as the run asks for them
  double pausedSeconds = 0;     // as they took: a sleep ends a little late, 99 times on 99 files
  std::map<std::string, double> stepSeconds;

  void SetStatus(const std::string& text) override {
    using namespace run_texts;
    const std::pair<const char*, const char*> steps[] = {
        {kCollecting, "collect"},   {kCheckingFolder, "target"},     {kMakingFolder, "folders"},
        {kCopying, "files"},        {kMakingShortcuts, "shortcuts"}, {kWritingRegistry, "registry"},
        {kCopyingUninstaller, "uninstaller"}, {kWritingRecord, "record"}};
    std::string step = "end";
    for (const auto& [head, name] : steps)
      if (text.rfind(head, 0) == 0) step = name;
    if (step == step_) return;
    Mark();
    step_ = step;
  }
  // Closes the step under way.
  void Mark() {
    const auto now = Clock::now();
    if (!step_.empty())
      stepSeconds[step_] += std::chrono::duration<double>(now - since_).count() - (pausedSeconds - pausedAtStep_);
    since_ = now;
    pausedAtStep_ = pausedSeconds;
  }
  int Ask(const std::string&, const std::string& caption, unsigned flags) override {
    // The completion box is the last thing before the program that the script names is
    // opened, which no peer does: that opening is a step of its own.
    if (caption == run_texts::kCompletionCaption) {
      Mark();
      step_ = "open";
    }
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  void ShowErrorLog(const std::string&, const std::string&) override {}
  void ShowProgressFrame(bool) override {}
  void SetProgress(int) override {}
  void Pause(int ms) override {
    const auto start = Clock::now();
    Sleep(static_cast<DWORD>(ms));
    pausedSeconds += Seconds(Clock::now() - start);
    pausedMs += ms;
  }
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override { Mark(); }

 private:
  std::string step_;
  Clock::time_point since_;
  double pausedAtStep_ = 0;
};

unsigned long long PeakKilobytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize / 1024;
}

// The globals as the main window's start-up sets them.
tol::MainGlobals Globals(const std::string& sourceFolder, const std::string& scriptFile) {
  tol::MainGlobals g;
  g.SourceFolder = tol::AddEdgeSlash(sourceFolder, "B");
  g.TempFolder = tol::SystemTempFolder();
  g.ScriptFile = scriptFile;
  g.SetupTitle = tol::ReadProfile(script::kTitle, script::kSetup, script::kDefaultTitle, g.ScriptFile);
  g.UnSetupTitle = tol::ReadProfile(script::kTitle, script::kUnSetup, g.SetupTitle, g.ScriptFile);
  g.WindowsFolder = tol::SystemWindowsFolder();
  g.View = tol::PlatformView(tol::ReadProfile(script::kProduct, script::kPlatform, "", g.ScriptFile))
               .value_or(tol::RegistryView::Bits32);
  g.SystemFolder = tol::SystemSystemFolder(g.View);
  g.ProgramFilesFolder = tol::ProgramFilesFrom(g.WindowsFolder);
  return g;
}

int Uninstall(const std::string& record) {
  tol::MainGlobals globals = Globals(tol::ParentFolder(record), "");
  globals.ScriptFile = tol::JoinPath(globals.TempFolder, script::kRecordFileName);
  globals.RecordPath = record;
  if (!tol::ReadWholeFile(record, globals.RecordBytes)) {
    std::fprintf(stderr, "cannot read the record %s\n", record.c_str());
    return 2;
  }
  globals.View = tol::RecordView(globals.RecordBytes);
  globals.SystemFolder = tol::SystemSystemFolder(globals.View);
  BenchView view;
  auto start = Clock::now();
  tol::UninstallRun run(globals, view);
  run.Run();
  double seconds = Seconds(Clock::now() - start);
  std::printf("uninstall_s=%.4f\nfailures=%d\npeak_kb=%llu\n", seconds, run.FailureCount(), PeakKilobytes());
  // What the run could not remove (files left in place on purpose keep their folders) is
  // for the caller's checks to judge.
  if (run.FailureCount() != 0) std::fprintf(stderr, "not removed:\n%s", run.FailureLog().c_str());
  return 0;
}

int Install(const std::string& medium, const std::string& target) {
  tol::MainGlobals globals = Globals(medium, tol::JoinPath(medium, script::kScriptFileName));
  tol::InstallChoices choices;
  choices.targetFolder = tol::AddEdgeSlash(target, "B");
  choices.desktop = choices.startMenu = choices.startup = choices.sendTo = true;

  BenchView view;
  const auto start = Clock::now();
  tol::InstallRun run(globals, view, choices);
  run.Run();
  const double runSeconds = Seconds(Clock::now() - start);
  if (run.FailureCount() != 0) {
    std::fprintf(stderr, "the run failed:\n%s", run.FailureLog().c_str());
    return 1;
  }
  // The work: the run less its pauses, as long as they took, and less the opening of the
  // program named to open at the end (shown as a step of its own).
  const double openSeconds = view.stepSeconds.count("open") ? view.stepSeconds["open"] : 0.0;
  std::printf("run_s=%.4f\npauses_s=%.4f\nasked_pauses_s=%.4f\nwork_s=%.4f\npeak_kb=%llu\n", runSeconds,
              view.pausedSeconds, view.pausedMs / 1000.0, runSeconds - view.pausedSeconds - openSeconds,
              PeakKilobytes());
  for (const auto& [step, seconds] : view.stepSeconds) std::printf("step_%s_s=%.4f\n", step.c_str(), seconds);
  return 0;
}

// The files of the script copied by a plain loop into a fresh folder: the numbered files
// by their names, the trees with their sub-folders.
int PlainCopy(const std::string& medium, const std::string& target) {
  std::string script;
  if (!tol::ReadWholeFile(tol::JoinPath(medium, script::kScriptFileName), script)) {
    std::fprintf(stderr, "cannot read the script of %s\n", medium.c_str());
    return 2;
  }
  const tol::ProfileSnapshot snapshot(script);
  int files = 0, failed = 0;
  long long bytes = 0;
  const auto start = Clock::now();
  if (!CreateDirectoryW(tol::Wide(target).c_str(), nullptr)) {
    std::fprintf(stderr, "cannot make %s: error %lu\n", target.c_str(), GetLastError());
    return 2;
  }
  auto copy = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
      ++failed;
      return;
    }
    ++files;
    bytes += static_cast<long long>(std::filesystem::file_size(from));
  };
  for (const auto& n : script::KeyNumbersOf(snapshot.Keys(script::kCopyFile), script::kFile)) {
    std::string entry = snapshot.Value(script::kCopyFile, script::NumberedKey(script::kFile, n), "");
    std::string name = tol::FileNamePart(entry.substr(0, entry.find(',')));
    if (name.empty() || !tol::FileExists(tol::JoinPath(medium, name))) continue;  // setup skips it too
    copy(tol::Wide(tol::JoinPath(medium, name)), tol::Wide(tol::JoinPath(target, name)));
  }
  for (const auto& n : script::KeyNumbersOf(snapshot.Keys(script::kCopyFolder), script::kFolder)) {
    std::string entry = snapshot.Value(script::kCopyFolder, script::NumberedKey(script::kFolder, n), "");
    const std::string source = tol::TreeSourceOf(tol::AddEdgeSlash(medium, "B"), entry.substr(0, entry.find(',')));
    if (source.empty()) continue;
    const std::filesystem::path from(tol::Wide(source));
    const std::filesystem::path to(tol::Wide(tol::JoinPath(target, "tree" + n)));
    CreateDirectoryW(to.c_str(), nullptr);
    for (const auto& item : std::filesystem::recursive_directory_iterator(from)) {
      const std::filesystem::path there = to / item.path().lexically_relative(from);
      if (item.is_directory()) CreateDirectoryW(there.c_str(), nullptr);
      else copy(item.path(), there);
    }
  }
  const double copySeconds = Seconds(Clock::now() - start);
  std::printf("copy_s=%.4f\nfiles=%d\nbytes=%lld\npeak_kb=%llu\n", copySeconds, files, bytes, PeakKilobytes());
  if (failed != 0) {
    std::fprintf(stderr, "%d file(s) could not be copied\n", failed);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does at its start: the shell links need COM.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "--uninstall") return Uninstall(argv[2]);
  if (argc == 4 && mode == "--copy") return PlainCopy(tol::RemoveEdgeSlash(argv[2], "B"), tol::RemoveEdgeSlash(argv[3], "B"));
  if (argc == 3 && !mode.starts_with("--")) return Install(tol::RemoveEdgeSlash(argv[1], "B"), tol::RemoveEdgeSlash(argv[2], "B"));
  std::fprintf(stderr,
               "usage: install_bench <medium folder> <target folder>\n"
               "       install_bench --copy <medium folder> <target folder>\n"
               "       install_bench --uninstall <uninstall record>\n");
  return 2;
}
