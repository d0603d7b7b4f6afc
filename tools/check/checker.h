// The checker of one script: its state and its checks, shared by the files that hold
// them. Internal to tools/check.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/run/globals.h"
#include "setup/run/record.h"
#include "setup/run/tables.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/script/registry_values.h"
#include "setup/script/script_keys.h"
#include "tools/check/check.h"
#include "tools/check/key_view.h"
#include "tools/check/medium.h"
#include "tools/check/script_form.h"

namespace check {


// The folders that the summary's paths assume: those of a usual 64-bit Windows, where
// (Sys) is SysWOW64 for an x86 product and System32 for an x64 one.
inline constexpr const char* kAssumedWindows = "C:\\Windows";
inline constexpr const char* kAssumedSystem = "C:\\Windows\\system32";
inline constexpr const char* kAssumedSystem32Bit = "C:\\Windows\\SysWOW64";

inline std::string Upper(std::string_view text) { return tol::MapString(text, tol::kMapUpperCase); }

enum class TokenUse { Exact, Other, None };

// ---- the checker ------------------------------------------------------------------------

// A value that setup reads, with the line it stands on (0: not in the script).
struct Read {
  std::string value;
  int line = 0;
};

class Checker {
 public:
  Checker(const MediumFolder& medium, std::string_view bytes, CheckResult& result)
      : medium_(medium), bytes_(bytes), scan_(tol::ScanProfile(bytes)), snapshot_(bytes), result_(result) {
    result_.encoding = scan_.encoding;
    for (const auto& line : scan_.lines) {
      if (!line.read) continue;
      if (line.kind == tol::ProfileLine::Kind::Section) sectionLines_[Upper(line.section)] = line.number;
      if (line.kind == tol::ProfileLine::Kind::Key) keyLines_[{Upper(line.section), Upper(line.name)}] = line.number;
    }
  }

  void Run();

 private:
  int LineOf(std::string_view section, std::string_view key) const {
    auto it = keyLines_.find({Upper(section), Upper(key)});
    return it == keyLines_.end() ? 0 : it->second;
  }
  Read Get(const char* section, std::string_view key, std::string_view def = "") const {
    return {snapshot_.Value(section, key, def), LineOf(section, key)};
  }
  void Add(Severity severity, int line, const char* code, std::vector<std::string> args) {
    result_.findings.push_back({severity, line, code, std::move(args)});
  }
  void Error(int line, const char* code, std::vector<std::string> args) {
    Add(Severity::Error, line, code, std::move(args));
  }
  void Warn(int line, const char* code, std::vector<std::string> args) {
    Add(Severity::Warning, line, code, std::move(args));
  }

  std::string EncodingName() const;
  std::string LineText(const tol::ProfileLine& line) const;
  TokenUse CheckToken(TokenKind kind, std::string_view value, const std::string& where, int line,
                      const std::string& landing = "");
  std::string Resolve(std::string_view entry) { return tol::ResolveEntryPath(globals_, target_, entry); }
  bool Installed(std::string_view path) const { return installed_.count(Upper(path)) > 0; }
  tol::RegistryView View() const { return platform64_ ? tol::RegistryView::Bits64 : tol::RegistryView::Bits32; }

  void CheckEncoding();
  void CheckReadmeText(const std::filesystem::path& file, const std::string& name, int line);
  void CheckProduct();
  void CheckArchitectures();
  void CheckLines();
  void CheckTitleAndReadme();
  void CheckDefaultFolder();
  void CheckEntryKeyName();
  void CheckFolders();
  void CheckFolderTrees();
  void CheckFiles();
  // The numbers of a section's keys of one name, in numeric order.
  std::vector<std::string> Numbers(const char* section, const char* key) const {
    return script::KeyNumbersOf(snapshot_.Keys(section), key);
  }
  void CheckShortcuts();
  void CheckRegistry();
  void CheckDeleteRegistry();
  void CheckExecuteFile();
  void CheckDeployment();
  void SummariseUninstall();
  void SortOutKeptFolders(const std::vector<std::string>& folders);

  const MediumFolder& medium_;
  std::string_view bytes_;
  tol::ProfileScan scan_;
  tol::ProfileSnapshot snapshot_;
  CheckResult& result_;
  std::map<std::string, int> sectionLines_;
  std::map<std::pair<std::string, std::string>, int> keyLines_;
  bool utf8WithoutMark_ = false;

  tol::MainGlobals globals_;
  bool platform64_ = false;  // [Product] Platform=x64
  std::string target_;
  tol::RunTables tables_;
  tol::RecordLists lists_;
  std::set<std::string> installed_;  // upper-case destinations of the files copied
  std::set<std::string> treeFolders_;  // upper-case folders that the trees make
  // Upper-case destinations of the files copied so far → the entry and its line.
  std::map<std::string, std::pair<std::string, int>> destinations_;
};

}  // namespace check
