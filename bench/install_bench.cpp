// Measures the install run's overhead: the wall time of a real run over a medium,
// against the sum of its fixed pauses plus a plain CopyFileW loop over the same files.
// Usage: install_bench <medium folder> <target folder>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "setup/install/install_run_win.h"
#include "setup/system/files_win.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's behaviour without a window: the pauses are real, the questions answered
// as the defaults would be.
class BenchView : public tol::RunView {
 public:
  long long pausedMs = 0;
  void SetStatus(const std::string&) override {}
  int Ask(const std::string&, const std::string&, unsigned flags) override {
    return (flags & 0xF) == MB_YESNO ? IDNO : IDOK;
  }
  void ShowErrorLog(const std::string&, const std::string&) override {}
  void ShowProgressFrame(bool) override {}
  void SetProgress(int) override {}
  void Pause(int ms) override {
    Sleep(static_cast<DWORD>(ms));
    pausedMs += ms;
  }
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override {}
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: install_bench <medium folder> <target folder>\n");
    return 2;
  }
  const std::string medium = argv[1], target = argv[2];
  std::filesystem::remove_all(tol::Wide(target));
  std::filesystem::create_directories(tol::Wide(target));

  tol::MainGlobals globals;
  globals.SourceFolder = medium + "\\";
  globals.TempFolder = tol::SystemTempFolder();
  globals.ScriptFile = medium + "\\SETUP.INI";
  globals.WindowsFolder = tol::SystemWindowsFolder();
  globals.SystemFolder = tol::SystemSystemFolder();
  globals.ProgramFilesFolder = "C:\\Program Files";
  tol::InstallChoices choices;
  choices.targetFolder = target + "\\";

  BenchView view;
  auto start = Clock::now();
  tol::InstallRun run(globals, view, choices);
  run.Run();
  double runSeconds = Seconds(Clock::now() - start);
  if (run.FailureCount() != 0) {
    std::fprintf(stderr, "the run failed:\n%s", run.FailureLog().c_str());
    return 1;
  }

  // The same files copied by a plain loop into a fresh folder.
  std::string plain = target + "-plain";
  std::filesystem::remove_all(tol::Wide(plain));
  std::filesystem::create_directories(tol::Wide(plain));
  start = Clock::now();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tol::Wide(medium))) {
    auto name = entry.path().filename().wstring();
    if (name == L"SETUP.INI") continue;
    CopyFileW(entry.path().c_str(), (tol::Wide(plain) + L"\\" + name).c_str(), FALSE);
    ++files;
  }
  double copySeconds = Seconds(Clock::now() - start);
  double pauseSeconds = view.pausedMs / 1000.0;
  double baseline = pauseSeconds + copySeconds;
  double overhead = (runSeconds - baseline) / baseline * 100.0;

  std::printf("| measure | seconds |\n|---|---|\n");
  std::printf("| install run (%d files) | %.3f |\n", files, runSeconds);
  std::printf("| fixed pauses | %.3f |\n", pauseSeconds);
  std::printf("| plain CopyFileW loop | %.3f |\n", copySeconds);
  std::printf("| overhead | %.2f %% |\n", overhead);
  std::filesystem::remove_all(tol::Wide(plain));
  std::filesystem::remove_all(tol::Wide(target));
  return overhead <= 5.0 ? 0 : 1;
}
