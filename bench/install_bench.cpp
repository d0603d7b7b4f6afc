// Measures the install and uninstall runs without a window, over a real medium, against
// the real file system and registry.
//
// install_bench <medium folder> <target folder> [--keep] [--check-overhead <percent>]
//   Runs the install as the window would with every shortcut place ticked, then copies the
//   files that the script's [CopyFile] and [CopyFolder] name with a plain CopyFileW loop
//   into a fresh folder, both after one read of the whole medium, so that both read it
//   from the system's cache. Without --keep the target folder is removed afterwards. With
//   --check-overhead the exit code is 1 when the run's time exceeds its fixed pauses plus
//   the plain copy by more than that many percent. Prints the time of each step as well.
// install_bench --uninstall <uninstall record>
//   Runs the uninstall on a copy of the record in the temporary folder, as the program
//   does when started with a record (files to be confirmed are deleted: Yes is the
//   question's default).
// Prints key=value lines (seconds, bytes, kilobytes).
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

// The window's behaviour without a window: the pauses are real, every question answered
// with its first button (Yes, OK), which the boxes offer as the default. The status
// texts mark the run's steps: the time between them, less the pauses, is where it goes.
class BenchView : public tol::RunView {
 public:
  long long pausedMs = 0;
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
      stepSeconds[step_] += std::chrono::duration<double>(now - since_).count() - (pausedMs - pausedAtStep_) / 1000.0;
    since_ = now;
    pausedAtStep_ = pausedMs;
  }
  int Ask(const std::string&, const std::string&, unsigned flags) override {
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  void ShowErrorLog(const std::string&, const std::string&) override {}
  void ShowProgressFrame(bool) override {}
  void SetProgress(int) override {}
  void Pause(int ms) override {
    Sleep(static_cast<DWORD>(ms));
    pausedMs += ms;
  }
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override { Mark(); }

 private:
  std::string step_;
  Clock::time_point since_;
  long long pausedAtStep_ = 0;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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

int Install(const std::string& medium, const std::string& target, bool keep, double maxOverhead) {
  std::filesystem::remove_all(tol::Wide(target));
  std::filesystem::create_directories(tol::Wide(target));

  tol::MainGlobals globals = Globals(medium, tol::JoinPath(medium, script::kScriptFileName));
  tol::InstallChoices choices;
  choices.targetFolder = tol::AddEdgeSlash(target, "B");
  choices.desktop = choices.startMenu = choices.startup = choices.sendTo = true;

  // The medium read once before anything is timed: the install and the plain copy then
  // both read it from the system's cache, as the peers read their packages, which were
  // just made.
  {
    std::vector<char> buffer(1 << 20);
    for (const auto& item : std::filesystem::recursive_directory_iterator(tol::Wide(medium))) {
      if (!item.is_regular_file()) continue;
      const win32::UniqueFile in(CreateFileW(item.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
      if (!in.Valid()) continue;
      for (DWORD read = 0;
           ReadFile(in.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0;) {
      }
    }
  }

  BenchView view;
  auto start = Clock::now();
  tol::InstallRun run(globals, view, choices);
  run.Run();
  double runSeconds = Seconds(Clock::now() - start);
  if (run.FailureCount() != 0) {
    std::fprintf(stderr, "the run failed:\n%s", run.FailureLog().c_str());
    return 1;
  }

  // What the run wrote goes to the disk before the plain copy starts, so that the copy
  // does not find the disk busy with it, nor find it free because the run's writes wait.
  for (const auto& item : std::filesystem::recursive_directory_iterator(tol::Wide(target))) {
    if (!item.is_regular_file()) continue;
    const win32::UniqueFile written(CreateFileW(item.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!written.Valid()) continue;
    FlushFileBuffers(written.Get());
  }

  // The files of the script copied by a plain loop into a fresh folder: the numbered
  // files by their names, the trees with their sub-folders.
  std::string plain = target + "-plain";
  std::filesystem::remove_all(tol::Wide(plain));
  std::filesystem::create_directories(tol::Wide(plain));
  std::string script;
  tol::ReadWholeFile(globals.ScriptFile, script);
  const tol::ProfileSnapshot snapshot(script);
  int files = 0;
  long long bytes = 0;
  start = Clock::now();
  for (const auto& n : script::KeyNumbersOf(snapshot.Keys(script::kCopyFile), script::kFile)) {
    std::string entry = snapshot.Value(script::kCopyFile, script::NumberedKey(script::kFile, n), "");
    std::string name = tol::FileNamePart(entry.substr(0, entry.find(',')));
    if (name.empty()) continue;
    std::wstring from = tol::Wide(tol::JoinPath(medium, name));
    if (!CopyFileW(from.c_str(), tol::Wide(tol::JoinPath(plain, name)).c_str(), FALSE)) continue;
    ++files;
    bytes += static_cast<long long>(std::filesystem::file_size(from));
  }
  for (const auto& n : script::KeyNumbersOf(snapshot.Keys(script::kCopyFolder), script::kFolder)) {
    std::string entry = snapshot.Value(script::kCopyFolder, script::NumberedKey(script::kFolder, n), "");
    const std::string source = tol::TreeSourceOf(tol::AddEdgeSlash(medium, "B"), entry.substr(0, entry.find(',')));
    if (source.empty()) continue;
    const std::filesystem::path from(tol::Wide(source));
    const std::filesystem::path to(tol::Wide(tol::JoinPath(plain, "tree" + n)));
    std::filesystem::create_directory(to);
    for (const auto& item : std::filesystem::recursive_directory_iterator(from)) {
      const std::filesystem::path there = to / item.path().lexically_relative(from);
      if (item.is_directory()) {
        CreateDirectoryW(there.c_str(), nullptr);
      } else if (CopyFileW(item.path().c_str(), there.c_str(), FALSE)) {
        ++files;
        bytes += static_cast<long long>(item.file_size());
      }
    }
  }
  double copySeconds = Seconds(Clock::now() - start);
  double pauseSeconds = view.pausedMs / 1000.0;
  double baseline = pauseSeconds + copySeconds;
  double overhead = baseline > 0 ? (runSeconds - baseline) / baseline * 100.0 : 0.0;

  std::printf("run_s=%.4f\npauses_s=%.4f\nwork_s=%.4f\ncopy_s=%.4f\nfiles=%d\nbytes=%lld\noverhead_pct=%.2f\n"
              "peak_kb=%llu\n",
              runSeconds, pauseSeconds, runSeconds - pauseSeconds, copySeconds, files, bytes, overhead,
              PeakKilobytes());
  for (const auto& [step, seconds] : view.stepSeconds) std::printf("step_%s_s=%.4f\n", step.c_str(), seconds);
  std::filesystem::remove_all(tol::Wide(plain));
  if (!keep) std::filesystem::remove_all(tol::Wide(target));
  return overhead <= maxOverhead ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does at its start: the shell links need COM.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (argc == 3 && std::string(argv[1]) == "--uninstall") return Uninstall(argv[2]);
  if (argc >= 3) {
    bool keep = false;
    double maxOverhead = 1e300;
    bool ok = true;
    for (int i = 3; i < argc && ok; ++i) {
      std::string a = argv[i];
      if (a == "--keep") keep = true;
      else if (a == "--check-overhead" && i + 1 < argc) maxOverhead = std::atof(argv[++i]);
      else ok = false;
    }
    if (ok) return Install(tol::RemoveEdgeSlash(argv[1], "B"), tol::RemoveEdgeSlash(argv[2], "B"), keep, maxOverhead);
  }
  std::fprintf(stderr,
               "usage: install_bench <medium folder> <target folder> [--keep] [--check-overhead percent]\n"
               "       install_bench --uninstall <uninstall record>\n");
  return 2;
}
