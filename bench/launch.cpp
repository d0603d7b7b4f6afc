// Starts one program the way a user or a script would and measures it from the outside:
// the wall time until the program and every process it started have ended, the time
// until its first window is ready for input, and the peak working set of each process.
//
// Usage: bench_launch [options] -- <program> [arguments...]
//        bench_launch [options] --line <whole command line>
// Options:
//   --ready <text>   ready: a shown, enabled top-level window of the started processes
//                    holds a shown, enabled button with this caption (may repeat)
//   --ready-id <n>   the same for a button with this control id
//   --end-at-ready   end the started processes once ready (the wall time is then the
//                    time to ready)
//   --timeout <s>    give up after that many seconds (default 600): the processes are
//                    ended and the exit code is 124
//   --leave <name>   a started process of that program file name (a program that the
//                    installer opens at its end) is not waited for and not measured; it
//                    is ended once the others have ended (may repeat)
// Prints key=value lines: wall_s, ready_s (when asked), exit (the first process's code),
// peak_kb and peak_process (the largest peak working set of any of the processes, the
// console host left out), processes (how many were seen) and a line process=name:kb for
// each of them.
//
// The started process goes into a job object, so that the processes it starts in turn
// (an uninstaller that hands over to a copy of itself) are waited for and measured too.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "setup/system/files_win.h"

namespace {

constexpr int kPollMs = 5;

struct Options {
  std::vector<std::string> readyTexts;
  std::vector<int> readyIds;
  std::vector<std::string> leave;
  bool endAtReady = false;
  double timeoutSeconds = 600;
  std::string commandLine;
};

struct Seen {
  std::string name;
  SIZE_T peak = 0;
};

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::optional<Options> Parse(int argc, wchar_t** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = tol::Narrow(argv[i]);
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return tol::Narrow(argv[++i]);
    };
    if (a == "--ready") {
      auto v = next();
      if (!v) return std::nullopt;
      o.readyTexts.push_back(*v);
    } else if (a == "--ready-id") {
      auto v = next();
      if (!v) return std::nullopt;
      o.readyIds.push_back(std::stoi(*v));
    } else if (a == "--leave") {
      auto v = next();
      if (!v) return std::nullopt;
      o.leave.push_back(*v);
    } else if (a == "--end-at-ready") {
      o.endAtReady = true;
    } else if (a == "--timeout") {
      auto v = next();
      if (!v) return std::nullopt;
      o.timeoutSeconds = std::stod(*v);
    } else if (a == "--line") {
      auto v = next();
      if (!v || i + 1 != argc) return std::nullopt;
      o.commandLine = *v;
    } else if (a == "--") {
      if (i + 1 >= argc) return std::nullopt;
      for (int k = i + 1; k < argc; ++k) {
        if (!o.commandLine.empty()) o.commandLine += ' ';
        o.commandLine += e2e::QuoteArgument(tol::Narrow(argv[k]));
      }
      break;
    } else {
      return std::nullopt;
    }
  }
  if (o.commandLine.empty()) return std::nullopt;
  return o;
}

// The processes now in the job; the process list of the job object where the platform
// gives it (and the program is in the job), else every process whose parent is one seen
// before.
std::vector<DWORD> JobProcesses(HANDLE job, std::map<DWORD, Seen>& seen) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[255];
  } ids{};
  std::vector<DWORD> result;
  if (job != nullptr && QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
      result.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    return result;
  }
  const win32::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return result;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
    if (seen.count(entry.th32ProcessID) || seen.count(entry.th32ParentProcessID)) result.push_back(entry.th32ProcessID);
  }
  return result;
}

bool Left(const Options& o, const std::string& name) {
  for (const auto& l : o.leave)
    if (_stricmp(l.c_str(), name.c_str()) == 0) return true;
  return false;
}

// Whether a process of the job other than those left alone still runs.
bool OthersRunning(HANDLE job, std::map<DWORD, Seen>& seen, const Options& o, bool* leftRunning) {
  bool running = false;
  for (DWORD pid : JobProcesses(job, seen)) {
    const win32::UniqueHandle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!p.Valid()) continue;
    if (WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT) {
      if (Left(o, seen[pid].name)) *leftRunning = true;
      else running = true;
    }
  }
  return running;
}

// Samples the peak working set of each process of the job.
void Sample(HANDLE job, std::map<DWORD, Seen>& seen) {
  for (DWORD pid : JobProcesses(job, seen)) {
    const win32::UniqueHandle p(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!p.Valid()) continue;
    Seen& s = seen[pid];
    if (s.name.empty()) {
      wchar_t name[MAX_PATH] = {};
      DWORD size = MAX_PATH;
      if (QueryFullProcessImageNameW(p.Get(), 0, name, &size)) {
        std::wstring full(name, size);
        s.name = tol::Narrow(full.substr(full.find_last_of(L"\\/") + 1));
      }
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(p.Get(), &counters, sizeof counters) && counters.PeakWorkingSetSize > s.peak)
      s.peak = counters.PeakWorkingSetSize;
  }
}

// Whether a child window is a shown, enabled button with one of the captions or ids. Only
// what the system keeps for every window is read (class, caption, id, state): no message
// goes to the measured program, whose one thread would otherwise answer the poll for each
// of its controls, every few milliseconds, while it starts, and a program with more
// controls would be slowed down more by its own measurement.
bool IsReadyButton(HWND child, const Options& o) {
  wchar_t className[16] = {};
  if (GetClassNameW(child, className, 16) == 0 || _wcsicmp(className, L"Button") != 0) return false;
  if (!IsWindowVisible(child) || !IsWindowEnabled(child)) return false;
  for (int id : o.readyIds)
    if (GetWindowLongPtrW(child, GWLP_ID) == id) return true;
  if (o.readyTexts.empty()) return false;
  wchar_t caption[256] = {};
  const int n = GetWindowTextW(child, caption, 256);  // another process's window: no message sent
  const std::string text = tol::Narrow(std::wstring_view(caption, n > 0 ? n : 0));
  for (const auto& t : o.readyTexts)
    if (text == t) return true;
  return false;
}

struct ReadyScan {
  const Options* options;
  const std::map<DWORD, Seen>* seen;
  bool ready = false;
};

BOOL CALLBACK ScanChild(HWND child, LPARAM param) {
  auto* scan = reinterpret_cast<ReadyScan*>(param);
  if (IsReadyButton(child, *scan->options)) scan->ready = true;
  return !scan->ready;
}

BOOL CALLBACK ScanTop(HWND window, LPARAM param) {
  auto* scan = reinterpret_cast<ReadyScan*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (scan->seen->count(owner) && IsWindowVisible(window) && IsWindowEnabled(window))
    EnumChildWindows(window, ScanChild, param);
  return !scan->ready;
}

bool Ready(const Options& o, const std::map<DWORD, Seen>& seen) {
  ReadyScan scan{&o, &seen};
  EnumWindows(ScanTop, reinterpret_cast<LPARAM>(&scan));
  return scan.ready;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bench_launch [--ready text]... [--ready-id n]... [--end-at-ready] [--timeout s] [--leave name]... "
                 "(-- program [arguments...] | --line command-line)\n");
    return 2;
  }
  const Options& o = *options;
  // The desktop window belongs to a process of the platform's own (Wine starts it with the
  // first process that asks for it): ask for it here, outside the job, so that it is never
  // taken for a process of the measured program.
  GetDesktopWindow();
  const bool wantReady = !o.readyTexts.empty() || !o.readyIds.empty();

  win32::UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.Valid()) {
    std::fprintf(stderr, "no job object: error %lu\n", GetLastError());
    return 2;
  }
  std::wstring line = tol::Wide(o.commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const double start = Now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &info)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", o.commandLine.c_str(), GetLastError());
    return 2;
  }
  const win32::UniqueHandle process(info.hProcess);
  win32::UniqueHandle thread(info.hThread);
  if (!AssignProcessToJobObject(job.Get(), process.Get())) {
    std::fprintf(stderr, "no job for the program (error %lu): the processes it starts are found by their parents\n",
                 GetLastError());
    job.Reset();
  }
  ResumeThread(thread.Get());
  // Ends the program and, in the job, everything it started.
  auto endAll = [&](UINT code) {
    if (job.Valid()) TerminateJobObject(job.Get(), code);
    else TerminateProcess(process.Get(), code);
  };
  thread.Reset();

  std::map<DWORD, Seen> seen;
  seen[info.dwProcessId] = Seen{};
  std::optional<double> readyAt;
  bool timedOut = false;
  for (;;) {
    Sample(job.Get(), seen);
    if (wantReady && !readyAt && Ready(o, seen)) {
      readyAt = Now() - start;
      if (o.endAtReady) {
        Sample(job.Get(), seen);
        endAll(0);
      }
    }
    bool leftRunning = false;
    if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0 && !OthersRunning(job.Get(), seen, o, &leftRunning)) {
      if (leftRunning) endAll(0);
      break;
    }
    if (Now() - start > o.timeoutSeconds) {
      timedOut = true;
      endAll(124);
      WaitForSingleObject(process.Get(), 5000);
      break;
    }
    WaitForSingleObject(process.Get(), kPollMs);
  }
  const double wall = Now() - start;
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);

  // The console host that the platform starts for a console program is not the program's.
  const Seen* largest = nullptr;
  for (const auto& [pid, s] : seen) {
    if (_stricmp(s.name.c_str(), "conhost.exe") == 0 || Left(o, s.name)) continue;
    if (largest == nullptr || s.peak > largest->peak) largest = &s;
  }
  static const Seen none;
  if (largest == nullptr) largest = &none;
  std::printf("wall_s=%.4f\n", wall);
  if (wantReady) {
    if (readyAt) std::printf("ready_s=%.4f\n", *readyAt);
    else std::printf("ready_s=none\n");
  }
  std::printf("exit=%lu\n", static_cast<unsigned long>(code));
  std::printf("peak_kb=%llu\n", static_cast<unsigned long long>(largest->peak / 1024));
  std::printf("peak_process=%s\n", largest->name.c_str());
  std::printf("processes=%zu\n", seen.size());
  for (const auto& [pid, s] : seen)
    std::printf("process=%s:%llu\n", s.name.c_str(), static_cast<unsigned long long>(s.peak / 1024));
  std::fflush(stdout);
  return timedOut ? 124 : 0;
}
