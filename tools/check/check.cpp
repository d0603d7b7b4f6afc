#include "tools/check/check.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/install/collect.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/pathedge.h"
#include "setup/script/textcodec.h"
#include "tools/check/checker.h"

namespace check {
namespace fs = std::filesystem;
using namespace script;

std::string Checker::EncodingName() const { return check::EncodingName(scan_.encoding); }

std::string Checker::LineText(const tol::ProfileLine& line) const {
  switch (scan_.encoding) {
    case tol::ProfileEncoding::Utf8: return tol::SanitizeUtf8(line.bytes);
    case tol::ProfileEncoding::Utf16Le: return tol::Utf16ToUtf8(tol::Utf16FromBytes(line.bytes));
    case tol::ProfileEncoding::ShiftJis: break;
  }
  return tol::ShiftJisToUtf8(line.bytes);
}

namespace {

// The pieces that a token finding adds to its message: where the item goes as written,
// in the slot of its kind (a path, a link below the Start menu's programs, a registry key).
std::vector<std::string> Landing(TokenKind kind, const std::string& landing) {
  std::vector<std::string> slots(3);
  if (landing.empty()) return slots;
  if (kind == TokenKind::Path || kind == TokenKind::DefaultFolder) slots[0] = landing;
  if (kind == TokenKind::Place) slots[1] = landing;
  if (kind == TokenKind::Root) slots[2] = landing;
  return slots;
}

}  // namespace

// A mistaken token changes where a path, a link or a registry key goes: an error, which
// names the place it would really go to (`landing`). In a value's type it changes only
// the data written: a warning.
TokenUse Checker::CheckToken(TokenKind kind, std::string_view value, const std::string& where, int line,
                             const std::string& landing) {
  const TokenSet& set = TokensOf(kind);
  const Severity severity = kind == TokenKind::Type ? Severity::Warning : Severity::Error;
  auto mistaken = [&](const char* code, std::vector<std::string> args) {
    for (auto& slot : Landing(kind, landing)) args.push_back(std::move(slot));
    Add(severity, line, code, std::move(args));
    return TokenUse::Other;
  };
  auto [head, rest] = tol::SplitHead(value, set.length);
  for (const char* token : set.tokens) {
    if (head != token) continue;
    if (kind != TokenKind::Type && !rest.empty() && rest.front() != '\\') {
      std::vector<std::string> args{where, head, rest};
      if (kind == TokenKind::DefaultFolder) args.push_back(tol::DefaultTargetFolder(globals_, value));
      Warn(line, "token-backslash", std::move(args));
    }
    return TokenUse::Exact;
  }
  for (const char* token : set.tokens) {
    if (tol::EqualsNoCase(head, token)) return mistaken("token-case", {where, head, token});
  }
  // A token of another kind, or something written like one.
  for (TokenKind other : {TokenKind::Path, TokenKind::Place, TokenKind::Root, TokenKind::Type}) {
    const TokenSet& o = TokensOf(other);
    auto [otherHead, otherRest] = tol::SplitHead(value, o.length);
    for (const char* token : o.tokens) {
      if (tol::EqualsNoCase(otherHead, token)) return mistaken("unknown-token", {where, otherHead, TokenList(set)});
    }
  }
  std::size_t close = value.find(')');
  if (!value.empty() && value.front() == '(' && close != std::string_view::npos && close <= 8)
    return mistaken("unknown-token", {where, std::string(value.substr(0, close + 1)), TokenList(set)});
  return TokenUse::None;
}

void Checker::Run() {
  globals_.WindowsFolder = kAssumedWindows;
  CheckProduct();
  globals_.SystemFolder = platform64_ ? kAssumedSystem : kAssumedSystem32Bit;
  globals_.ProgramFilesFolder = tol::ProgramFilesFrom(kAssumedWindows);
  Summary& s = result_.summary;
  s.windowsFolder = globals_.WindowsFolder;
  s.systemFolder = globals_.SystemFolder;
  s.programFilesFolder = globals_.ProgramFilesFolder;

  CheckEncoding();
  CheckLines();
  CheckTitleAndReadme();
  CheckDefaultFolder();
  CheckEntryKeyName();
  CheckFolders();
  CheckFolderTrees();
  CheckFiles();
  CheckShortcuts();
  CheckRegistry();
  CheckDeleteRegistry();
  CheckExecuteFile();
  CheckArchitectures();
  CheckDeployment();
  if (!medium_.FindFile("SETUP.EXE")) Warn(0, "no-setup-exe", {});
  SummariseUninstall();
  std::stable_sort(result_.findings.begin(), result_.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

namespace {

// The first line with a non-ASCII byte of a text that is well-formed UTF-8, holds some
// non-ASCII and has no byte-order mark: saved as UTF-8 without its mark, read by setup as
// Shift-JIS. 0 for any other text.
int Utf8WithoutMarkLine(std::string_view bytes, const tol::ProfileScan& scan) {
  if (scan.encoding != tol::ProfileEncoding::ShiftJis) return 0;
  bool nonAscii = false;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t len = tol::Utf8CharLength(bytes, pos);
    if (len == 0) return 0;
    nonAscii = nonAscii || len > 1;
    pos += len;
  }
  if (!nonAscii) return 0;
  for (const auto& line : scan.lines)
    if (std::any_of(line.bytes.begin(), line.bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      return line.number;
  return 0;
}

}  // namespace

void Checker::CheckEncoding() {
  const int line = Utf8WithoutMarkLine(bytes_, scan_);
  if (line == 0) return;
  utf8WithoutMark_ = true;
  Error(line, "utf8-no-bom", {kScriptFileName});
}

// The read-me is read by the rules of the script: its encoding from its mark, Shift-JIS
// without one. Told on the line of [Readme] File.
void Checker::CheckReadmeText(const std::filesystem::path& file, const std::string& name, int line) {
  std::string bytes;
  if (!tol::ReadWholeFile(Utf8Path(file), bytes)) return;
  const tol::ProfileScan scan = tol::ScanProfile(bytes);
  if (Utf8WithoutMarkLine(bytes, scan) != 0) return Error(line, "utf8-no-bom", {name, "read-me"});
  for (const auto& l : scan.lines)
    if (l.invalidBytes) return Error(line, "bad-bytes", {check::EncodingName(scan.encoding), name, std::to_string(l.number)});
}

void Checker::CheckLines() {
  const SectionForm* section = nullptr;
  bool sectionRead = false;
  for (const auto& line : scan_.lines) {
    if (line.invalidBytes && !utf8WithoutMark_) Error(line.number, "bad-bytes", {EncodingName()});
    switch (line.kind) {
      case tol::ProfileLine::Kind::Other: {
        std::string text = LineText(line);
        std::size_t first = text.find_first_not_of(" \t\v\f\x1A");
        if (first != std::string::npos && text[first] == '[') Warn(line.number, "bad-header", {text.substr(first)});
        break;
      }
      case tol::ProfileLine::Kind::Section: {
        section = FindSection(line.section);
        sectionRead = line.read;
        if (!section) {
          std::vector<std::string> names;
          for (const auto& known : Sections()) names.push_back(known.name);
          Warn(line.number, "unknown-section", {line.section, Suggest(line.section, names)});
        } else if (!line.read) {
          Warn(line.number, "duplicate-section", {section->name, std::to_string(sectionLines_[Upper(line.section)])});
        }
        break;
      }
      case tol::ProfileLine::Kind::Key: {
        if (IsComment(line.name)) break;
        if (line.sectionLine == 0) {
          Warn(line.number, "no-section", {line.name});
          break;
        }
        if (!section || !sectionRead) break;
        if (!line.hasValue) {
          Warn(line.number, "no-equals", {section->name, line.name});
          break;
        }
        KeyVerdict verdict = ClassifyKey(*section, line.name);
        if (verdict.kind == KeyClass::Unknown) {
          Warn(line.number, "unknown-key", {section->name, line.name, verdict.suggestion});
        } else if (verdict.kind == KeyClass::OutOfRange) {
          Warn(line.number, "key-range", {section->name, line.name, verdict.form->name, std::to_string(verdict.form->last)});
        } else if (verdict.kind == KeyClass::LeadingZero) {
          Warn(line.number, "key-leading-zero", {section->name, line.name, verdict.suggestion});
        } else if (!line.read) {
          Warn(line.number, "duplicate-key", {section->name, line.name, std::to_string(LineOf(section->name, line.name))});
        } else if (line.cut) {
          Error(line.number, "value-cut",
                {section->name, line.name, std::to_string(line.valueUnits), EncodingName()});
        }
        break;
      }
    }
  }
}

void Checker::CheckTitleAndReadme() {
  Summary& s = result_.summary;
  s.setupTitle = Get(kTitle, kSetup, kDefaultTitle).value;
  s.unSetupTitle = Get(kTitle, kUnSetup, s.setupTitle).value;
  s.uninstallKeyName = Get(kTitle, kUnSetupKey, s.unSetupTitle).value;
  for (int n = 1; n <= kTopMessageLines; ++n) s.welcome.push_back(Get(kTopMessage, NumberedKey(kMessage, n)).value);

  Read readme = Get(kReadme, kFile);
  if (readme.value.empty()) return;
  s.readmeFile = readme.value;
  s.readmeTitle = Get(kReadme, kReadmeTitle).value;
  auto found = medium_.FindFile(readme.value);
  if (!found) return Error(readme.line, "readme-missing", {readme.value});
  CheckReadmeText(*found, readme.value, readme.line);
}

void Checker::CheckDefaultFolder() {
  Read folder = Get(kDefaultFolder, kFolder, kDefaultTargetFolder);
  target_ = tol::DefaultTargetFolder(globals_, folder.value);
  result_.summary.targetFolder = target_;
  if (folder.line == 0) return;
  const std::string where = std::string("[") + kDefaultFolder + "] " + kFolder;
  const std::size_t before = result_.findings.size();
  const TokenUse use = CheckToken(TokenKind::DefaultFolder, folder.value, where, folder.line, target_);
  // Elsewhere than below Program Files or Windows, users may be able to change the folder
  // (told only of a folder written as meant).
  auto below = [this](const std::string& top) { return Upper(target_).starts_with(Upper(tol::AddEdgeSlash(top, "B"))); };
  if (result_.findings.size() == before && !below(globals_.ProgramFilesFolder) && !below(globals_.WindowsFolder))
    Warn(folder.line, "target-unprotected", {target_, globals_.ProgramFilesFolder});
  if (use != TokenUse::Exact) return;
  // The target folder is made one level deep: below a system folder, one name only.
  auto [head, rest] = tol::SplitHead(folder.value, kPathTokenLength);
  std::string inner = tol::RemoveEdgeSlash(tol::RemoveEdgeSlash(rest, "T"), "B");
  std::size_t cut = inner.find('\\');
  if (cut != std::string::npos && cut > 0)
    Warn(folder.line, "target-deep", {target_, tol::DefaultTargetFolder(globals_, head + "\\" + inner.substr(0, cut))});
}

// The Add/Remove Programs key name, read as the install reads it: UnSetupKey, else the
// uninstall title, else the setup title, else the built-in one.
void Checker::CheckEntryKeyName() {
  Summary& s = result_.summary;
  const std::string name = s.uninstallKeyName;
  s.uninstallKeyName = tol::SafeEntryKeyName(name, target_);
  constexpr const char* kNone = "\x01";
  if (tol::ValidEntryKeyName(name)) {
    // A title is easily another product's too: its entry is kept, and this install
    // registers under a name of its own.
    if (snapshot_.Value(kTitle, kUnSetupKey, kNone) == kNone) {
      auto header = sectionLines_.find(Upper(kTitle));
      Warn(header != sectionLines_.end() ? header->second : 0, "no-entry-key", {name});
    }
    return;
  }
  std::string where = std::string("[") + kTitle + "]";
  int line = 0;
  // The first key of the chain that holds a value gave the name (a line without "=" gives none).
  for (const char* key : {kUnSetupKey, kUnSetup, kSetup}) {
    if (snapshot_.Value(kTitle, key, kNone) == kNone) continue;
    line = LineOf(kTitle, key);
    where += std::string(" ") + key;
    break;
  }
  if (line == 0) {
    auto header = sectionLines_.find(Upper(kTitle));
    if (header != sectionLines_.end()) line = header->second;
  }
  // A "\" turns into "_"; a name without one falls back to a name of the folder.
  const bool fallback = name.find('\\') == std::string::npos;
  Error(line, "bad-entry-key", {where, name, s.uninstallKeyName, fallback ? target_ : ""});
}


namespace {

// Whether `key` is `parent` or lies below it.
bool Below(const tol::RegistryKeyEntry& key, const tol::RegistryKeyEntry& parent) {
  if (key.root != parent.root || parent.path.empty()) return false;
  std::string k = Upper(tol::RemoveEdgeSlash(key.path, "B")), p = Upper(tol::RemoveEdgeSlash(parent.path, "B"));
  return k == p || (k.size() > p.size() && k.compare(0, p.size(), p) == 0 && k[p.size()] == '\\');
}

}  // namespace

// What the uninstall does, from the record that this install would write, loaded as the
// uninstall loads it.
void Checker::SummariseUninstall() {
  Summary& s = result_.summary;
  Summary::Uninstall& u = s.uninstall;
  u.recordFile = tol::RemoveEdgeSlash(target_, "B") + "\\" + kRecordFileName;
  u.entryKey = KeyAsItLies({tol::RegistryRoot::LocalMachine, tol::UninstallEntryKeyPath(s.uninstallKeyName)}, View());
  u.uninstaller = tol::JoinPath(globals_.WindowsFolder, "APPUNSET.EXE");
  tol::CompleteRecordLists(lists_, u.recordFile, View());
  const std::string record =
      tol::RecordBytes(lists_, s.unSetupTitle, target_, tol::UninstallEntryKeyPath(s.uninstallKeyName), View());
  tol::RunTables removal;
  tol::LoadRecordTables(record, globals_.WindowsFolder, globals_.SystemFolder, removal);

  std::unordered_map<std::string, std::string> options;  // upper-case path → option, as the uninstall reads them
  for (std::size_t k = 1; k <= removal.FileCount(); ++k)
    options.emplace(Upper(removal.FileTable[k]), removal.FileOptionTable[k]);
  auto fateOf = [&](const std::string& destination) {
    auto at = options.find(Upper(destination));
    if (at == options.end()) return FileFate::KeepLibrary;
    return at->second == ",/L" ? FileFate::Keep : at->second == ",/C" ? FileFate::Ask : FileFate::Delete;
  };
  for (auto& file : s.files) file.fate = fateOf(file.destination);
  for (auto& tree : s.trees)
    for (auto& file : tree.files) file.fate = fateOf(file.destination);
  std::vector<std::string> folders;
  for (std::size_t k = 1; k <= removal.FolderCount(); ++k) folders.push_back(removal.FolderTable[k]);
  folders.push_back(target_);
  SortOutKeptFolders(folders);
  // The product's own keys go whole; from a shared one only the values that the install
  // writes there go. A value is removed below either.
  std::vector<tol::RegistryKeyEntry> deleted;
  for (std::size_t k = 1; k <= removal.RegistryCount(); ++k) {
    tol::RegistryKeyEntry key = tol::SplitDeleteRegistryKey(removal.RegistryKeyTable[k]);
    if (key.path.empty()) continue;  // a root is never deleted
    if (!tol::SharedRegistryKey(key.root, key.path)) u.registryKeys.push_back(KeyAsItLies(key, View()));
    deleted.push_back(key);
  }
  for (std::size_t i = 0; i < s.registry.size(); ++i) {
    tol::RegistryKeyEntry key = tol::SplitRegistryKey(tables_.RegistryKeyTable[i + 1]);
    s.registry[i].removed = std::any_of(deleted.begin(), deleted.end(), [&](const auto& d) { return Below(key, d); });
  }
}

// The folders of the record in the order of removal: each that a file which stays lies in
// (or below) stays too, the others go when they are empty.
void Checker::SortOutKeptFolders(const std::vector<std::string>& folders) {
  Summary::Uninstall& u = result_.summary.uninstall;
  std::vector<std::string> kept;
  std::set<std::string> seen;
  auto keep = [&](const std::string& destination, FileFate fate) {
    if ((fate == FileFate::Keep || fate == FileFate::KeepLibrary) && seen.insert(Upper(destination)).second)
      kept.push_back(destination);
  };
  for (const auto& tree : result_.summary.trees)
    for (const auto& file : tree.files) keep(file.destination, file.fate);
  for (const auto& file : result_.summary.files) keep(file.destination, file.fate);
  for (const auto& folder : folders) {
    const std::string upper = Upper(tol::AddEdgeSlash(folder, "B"));
    Summary::Uninstall::KeptFolder held{folder, {}, Upper(folder) == Upper(target_)};
    for (const auto& file : kept)
      if (Upper(file).starts_with(upper)) held.files.push_back(file);
    if (held.files.empty()) {
      u.folders.push_back(folder);
    } else {
      u.keptFolders.push_back(std::move(held));
    }
  }
}

namespace {

// Whether the file's text holds nothing but blanks and line breaks; `binary` tells
// whether it holds NUL characters.
bool BlankText(std::string_view bytes, bool& binary) {
  binary = false;
  bool blank = true;
  auto look = [&](char32_t c) {
    if (c == 0) binary = true;
    if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A)) blank = false;
  };
  const tol::TextEncoding encoding = tol::EncodingOfFile(bytes);
  bytes.remove_prefix(tol::MarkLength(encoding));
  if (encoding == tol::TextEncoding::Utf16Le) {
    for (char16_t unit : tol::Utf16FromBytes(bytes)) look(unit);
  } else {
    for (char c : bytes) look(static_cast<unsigned char>(c));
  }
  return blank;
}

// The checks of a script's bytes, after the refusals of a script that is no text or empty.
CheckResult Examine(std::string_view bytes, const MediumFolder& medium, CheckResult result) {
  bool binary = false;
  bool blank = BlankText(bytes, binary);
  if (binary) {
    result.fatal = Fatal::ScriptBinary;
  } else if (blank) {
    result.fatal = Fatal::ScriptEmpty;
  } else {
    Checker(medium, bytes, result).Run();
  }
  return result;
}

}  // namespace

const char* EncodingName(tol::ProfileEncoding encoding) {
  switch (encoding) {
    case tol::ProfileEncoding::Utf8: return "UTF-8";
    case tol::ProfileEncoding::Utf16Le: return "UTF-16";
    case tol::ProfileEncoding::ShiftJis: break;
  }
  return "Shift-JIS";
}

int CheckResult::Count(Severity severity) const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [&](const Finding& f) { return f.severity == severity; }));
}

CheckResult CheckMedium(std::string_view path) {
  CheckResult result;
  std::error_code ec;
  fs::path given = fs::absolute(PathOf(path), ec).lexically_normal();
  if (given.has_filename() == false && given.has_parent_path()) given = given.parent_path();
  fs::path folder, script;
  if (fs::is_regular_file(given, ec)) {
    folder = given.parent_path();
    script = given;
  } else if (fs::is_directory(given, ec)) {
    folder = given;
  } else {
    result.folder = std::string(path);
    result.fatal = Fatal::FolderMissing;
    return result;
  }
  result.folder = Utf8Path(folder);
  MediumFolder medium(folder);
  if (script.empty()) {
    auto found = medium.FindFile(kScriptFileName);
    if (!found) {
      result.fatal = Fatal::ScriptMissing;
      return result;
    }
    script = *found;
  }
  result.scriptPath = Utf8Path(script);
  std::string bytes;
  if (!tol::ReadWholeFile(result.scriptPath, bytes)) {
    result.fatal = Fatal::ScriptUnreadable;
    return result;
  }
  return Examine(bytes, medium, std::move(result));
}

CheckResult CheckScript(std::string_view scriptBytes, std::string_view folder) {
  CheckResult result;
  fs::path path = PathOf(folder);
  result.folder = Utf8Path(path);
  result.scriptPath = Utf8Path(path / kScriptFileName);
  return Examine(scriptBytes, MediumFolder(path), std::move(result));
}

}  // namespace check
