#include "tools/check/check.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <system_error>

#include "setup/install/collect.h"
#include "setup/install/lzheader.h"
#include "setup/run/globals.h"
#include "setup/run/record.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/registry_values.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"
#include "tools/check/medium.h"
#include "tools/check/script_form.h"

namespace check {
namespace fs = std::filesystem;
using namespace script;

namespace {

// The folders that the summary's paths assume: those of a usual 64-bit Windows, where
// (Sys) is SysWOW64 for an x86 product and System32 for an x64 one.
constexpr const char* kAssumedWindows = "C:\\Windows";
constexpr const char* kAssumedSystem = "C:\\Windows\\system32";
constexpr const char* kAssumedSystem32Bit = "C:\\Windows\\SysWOW64";

std::string Upper(std::string_view text) { return tol::MapString(text, tol::kMapUpperCase); }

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
  TokenUse CheckToken(TokenKind kind, std::string_view value, const std::string& where, int line);
  std::string Resolve(std::string_view entry) { return tol::ResolveEntryPath(globals_, target_, entry); }
  bool Installed(std::string_view path) const { return installed_.count(Upper(path)) > 0; }

  void CheckEncoding();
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
  void SummariseUninstall();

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

std::string Checker::EncodingName() const { return check::EncodingName(scan_.encoding); }

std::string Checker::LineText(const tol::ProfileLine& line) const {
  switch (scan_.encoding) {
    case tol::ProfileEncoding::Utf8: return tol::SanitizeUtf8(line.bytes);
    case tol::ProfileEncoding::Utf16Le: return tol::Utf16ToUtf8(tol::Utf16FromBytes(line.bytes));
    case tol::ProfileEncoding::ShiftJis: break;
  }
  return tol::ShiftJisToUtf8(line.bytes);
}

TokenUse Checker::CheckToken(TokenKind kind, std::string_view value, const std::string& where, int line) {
  const TokenSet& set = TokensOf(kind);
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
    if (tol::EqualsNoCase(head, token)) {
      Warn(line, "token-case", {where, head, token});
      return TokenUse::Other;
    }
  }
  // A token of another kind, or something written like one.
  for (TokenKind other : {TokenKind::Path, TokenKind::Place, TokenKind::Root, TokenKind::Type}) {
    const TokenSet& o = TokensOf(other);
    auto [otherHead, otherRest] = tol::SplitHead(value, o.length);
    for (const char* token : o.tokens) {
      if (tol::EqualsNoCase(otherHead, token)) {
        Warn(line, "unknown-token", {where, otherHead, TokenList(set)});
        return TokenUse::Other;
      }
    }
  }
  std::size_t close = value.find(')');
  if (!value.empty() && value.front() == '(' && close != std::string_view::npos && close <= 8) {
    Warn(line, "unknown-token", {where, std::string(value.substr(0, close + 1)), TokenList(set)});
    return TokenUse::Other;
  }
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
  if (!medium_.FindFile("SETUP.EXE")) Warn(0, "no-setup-exe", {});
  SummariseUninstall();
  std::stable_sort(result_.findings.begin(), result_.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

void Checker::CheckEncoding() {
  if (scan_.encoding != tol::ProfileEncoding::ShiftJis) return;
  // Text that is all well-formed UTF-8 with some non-ASCII in it was saved as UTF-8
  // without its mark; setup reads it as Shift-JIS.
  bool nonAscii = false;
  for (std::size_t pos = 0; pos < bytes_.size();) {
    std::size_t len = tol::Utf8CharLength(bytes_, pos);
    if (len == 0) return;
    nonAscii = nonAscii || len > 1;
    pos += len;
  }
  if (!nonAscii) return;
  utf8WithoutMark_ = true;
  for (const auto& line : scan_.lines) {
    if (std::any_of(line.bytes.begin(), line.bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      Error(line.number, "utf8-no-bom", {});
      return;
    }
  }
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
  if (!medium_.FindFile(readme.value)) Error(readme.line, "readme-missing", {readme.value});
}

void Checker::CheckDefaultFolder() {
  Read folder = Get(kDefaultFolder, kFolder, kDefaultTargetFolder);
  target_ = tol::DefaultTargetFolder(globals_, folder.value);
  result_.summary.targetFolder = target_;
  if (folder.line == 0) return;
  const std::string where = std::string("[") + kDefaultFolder + "] " + kFolder;
  if (CheckToken(TokenKind::DefaultFolder, folder.value, where, folder.line) != TokenUse::Exact) return;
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
  if (tol::ValidEntryKeyName(name)) return;
  std::string where = std::string("[") + kTitle + "]";
  int line = 0;
  // The first key of the chain that holds a value gave the name (a line without "=" gives none).
  constexpr const char* kNone = "\x01";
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

void Checker::CheckFolders() {
  tol::KeyNumbers keys;
  tol::CollectFolders(snapshot_, tables_, &keys);
  Summary& s = result_.summary;
  std::vector<std::string> uppers;
  std::vector<bool> inTarget;
  for (std::size_t k = 1; k <= tables_.FolderCount(); ++k) {
    const std::string& entry = tables_.FolderTable[k];
    const std::string key = NumberedKey(kFolder, keys[k - 1]);
    const int line = LineOf(kMakeFolder, key);
    TokenUse use = CheckToken(TokenKind::Path, entry, std::string("[") + kMakeFolder + "] " + key, line);
    std::string path = tol::AddEdgeSlash(Resolve(entry), "B");
    if (use == TokenUse::None) Warn(line, "no-token", {std::string("[") + kMakeFolder + "] " + key, entry, path});
    s.folders.push_back({line, path});
    tol::AddIfAbsent(lists_.DeleteFolderList, path);
    uppers.push_back(Upper(path));
    inTarget.push_back(tol::SplitHead(entry, kPathTokenLength).first == kTokenApp);
  }
  // Each folder is made one level deep, in the order of the list.
  const std::string targetUpper = Upper(target_);
  for (std::size_t i = 0; i < uppers.size(); ++i) {
    if (!inTarget[i] || uppers[i] == targetUpper) continue;
    std::string parent = tol::AddEdgeSlash(tol::ParentFolder(tol::RemoveEdgeSlash(uppers[i], "B")), "B");
    if (parent == targetUpper) continue;
    auto at = std::find(uppers.begin(), uppers.end(), parent);
    const std::string key = NumberedKey(kFolder, keys[i]);
    if (at == uppers.end()) {
      Warn(s.folders[i].line, "folder-parent-missing",
           {key, s.folders[i].path, tol::AddEdgeSlash(tol::ParentFolder(tol::RemoveEdgeSlash(s.folders[i].path, "B")), "B")});
    } else if (static_cast<std::size_t>(at - uppers.begin()) > i) {
      std::size_t j = at - uppers.begin();
      Warn(s.folders[i].line, "folder-order",
           {key, s.folders[i].path, NumberedKey(kFolder, keys[j]), std::to_string(s.folders[j].line)});
    }
  }
}

void Checker::CheckFolderTrees() {
  auto list = [this](const std::string& folder, std::vector<tol::FolderEntry>& entries) {
    auto found = medium_.FindFolder(folder);
    if (!found) return false;
    std::error_code ec;
    for (fs::directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      const bool isFolder = it->is_directory(typeError);
      const std::uintmax_t size = isFolder ? 0 : it->file_size(typeError);
      entries.push_back({Utf8Path(it->path().filename()), isFolder, typeError ? 0 : static_cast<std::int64_t>(size)});
    }
    return !ec;
  };
  tol::KeyNumbers keys;
  const std::vector<tol::FolderTree> trees = tol::CollectFolderTrees(snapshot_, "", list, &keys);
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const tol::FolderTree& tree = trees[i];
    const std::string key = NumberedKey(kFolder, keys[i]);
    const std::string where = std::string("[") + kCopyFolder + "] " + key;
    Read value = Get(kCopyFolder, key);
    const std::string top = tol::AddEdgeSlash(Resolve(tree.destination), "B");
    TokenUse use = CheckToken(TokenKind::Path, tree.destination, where, value.line);
    if (use == TokenUse::None) Warn(value.line, "no-token", {where, tree.destination, top});
    std::size_t comma = value.value.find(',');
    std::string tail = comma == std::string::npos ? "" : value.value.substr(comma);
    if (!tail.empty() && tail != ",/F" && tail != ",/C" && tail != ",/L") Warn(value.line, "file-option", {where, tail});
    if (tree.source.empty()) {
      Error(value.line, "tree-no-folder", {where, tree.destination});
      continue;
    }
    Summary::Tree t;
    t.line = value.line;
    t.source = tree.source.substr(1);  // below the medium folder, without the joining "\"
    t.destination = top;
    t.option = tree.option;
    if (!tree.found) {
      Error(value.line, "tree-missing", {where, t.source});
      continue;
    }
    // The folders as the install makes and records them: the levels missing above the top
    // (in the target folder, those that no entry made before), the top, then parent first.
    if (tol::SplitHead(tree.destination, kPathTokenLength).first == kTokenApp) {
      std::vector<std::string> above;
      for (std::string up = tol::AddEdgeSlash(tol::FolderPart(tol::RemoveEdgeSlash(top, "B")), "B");
           up.size() > target_.size() && Upper(up).starts_with(Upper(target_));
           up = tol::AddEdgeSlash(tol::FolderPart(tol::RemoveEdgeSlash(up, "B")), "B"))
        above.push_back(up);
      for (auto it = above.rbegin(); it != above.rend(); ++it) {
        treeFolders_.insert(Upper(*it));
        tol::AddIfAbsent(lists_.DeleteFolderList, *it);
      }
    }
    treeFolders_.insert(Upper(top));
    tol::AddIfAbsent(lists_.DeleteFolderList, top);
    for (const auto& folder : tree.folders) {
      t.folders.push_back(top + folder);
      treeFolders_.insert(Upper(t.folders.back()));
      tol::AddIfAbsent(lists_.DeleteFolderList, t.folders.back());
    }
    bool overlapped = false;
    for (const auto& f : tree.files) {
      Summary::Tree::File file;
      file.source = t.source + f.path;
      file.destination = top + f.path;
      if (f.path.find(',') != std::string::npos) {
        Error(value.line, "tree-comma", {where, file.source});
        continue;
      }
      if (file.destination.back() == '_') {
        file.compressed = true;
        auto source = medium_.FindFile(file.source);
        auto header = tol::ParseLzHeader(source ? MediumFolder::Head(*source, tol::kLzHeaderSize) : "");
        if (!header) {
          Error(value.line, "not-lz", {where, file.source});
        } else {
          if (header->lastChar == 0) Warn(value.line, "lz-no-name", {where, file.source});
          file.destination = tol::FolderPart(file.destination) + "\\" +
                             Upper(tol::ExpandedNameOf(tol::FileNamePart(file.source), *header));
        }
      }
      const std::string upper = Upper(file.destination);
      auto [earlier, fresh] = destinations_.try_emplace(upper, where, value.line);
      if (!fresh && !overlapped) {
        overlapped = true;  // once for each tree: trees that overlap share many files
        Warn(value.line, "tree-overlap",
             {where, file.destination, earlier->second.first, std::to_string(earlier->second.second)});
      }
      installed_.insert(upper);
      tol::AddFileIfAbsent(lists_.DeleteFileList, file.destination, tree.option);
      t.bytes += f.size;
      t.files.push_back(std::move(file));
    }
    result_.summary.trees.push_back(std::move(t));
  }
}

void Checker::CheckFiles() {
  tol::KeyNumbers keys;
  auto probe = [this](const std::string& source) {
    tol::SourceFile file;
    if (auto found = medium_.FindFile(source)) {
      std::error_code ec;
      file.exists = true;
      file.size = static_cast<std::int64_t>(fs::file_size(*found, ec));
      file.sized = !ec;
    }
    return file;
  };
  tol::CollectFiles(snapshot_, "", probe, tables_, &keys);

  std::set<std::string> madeFolders{Upper(target_)};
  for (const auto& f : result_.summary.folders) madeFolders.insert(Upper(f.path));
  madeFolders.insert(treeFolders_.begin(), treeFolders_.end());
  std::size_t slot = 1;
  for (const auto& n : Numbers(kCopyFile, kFile)) {
    const std::string key = NumberedKey(kFile, n);
    Read value = Get(kCopyFile, key);
    if (value.value.empty()) continue;
    const std::string where = std::string("[") + kCopyFile + "] " + key;
    tol::FileEntry entry = tol::SplitFileEntry(value.value);
    std::string resolved = Resolve(entry.destination);
    TokenUse use = CheckToken(TokenKind::Path, entry.destination, where, value.line);
    if (use == TokenUse::None) Warn(value.line, "no-token", {where, entry.destination, resolved});
    std::size_t comma = value.value.find(',');
    std::string tail = comma == std::string::npos ? "" : value.value.substr(comma);
    if (!tail.empty() && tail != ",/F" && tail != ",/C" && tail != ",/L") Warn(value.line, "file-option", {where, tail});

    const std::string name = tol::FileNamePart(entry.destination);
    bool collected = slot <= keys.size() && keys[slot - 1] == n;
    if (!collected) {
      Error(value.line, "missing-source", {where, name});
      continue;
    }
    ++slot;
    Summary::File file;
    file.line = value.line;
    file.option = entry.option;
    auto source = medium_.FindFile(name);
    file.source = Utf8Path(source->filename());
    file.destination = resolved;
    if (!resolved.empty() && resolved.back() == '_') {
      file.compressed = true;
      auto header = tol::ParseLzHeader(MediumFolder::Head(*source, tol::kLzHeaderSize));
      if (!header) {
        Error(value.line, "not-lz", {where, file.source});
      } else {
        if (header->lastChar == 0) Warn(value.line, "lz-no-name", {where, file.source});
        file.destination = tol::FolderPart(resolved) + "\\" + Upper(tol::ExpandedNameOf(file.source, *header));
      }
    }
    const std::string upper = Upper(file.destination);
    auto [earlier, fresh] = destinations_.try_emplace(upper, key, value.line);
    if (!fresh)
      Warn(value.line, "duplicate-destination",
           {where, file.destination, earlier->second.first, std::to_string(earlier->second.second)});
    if (tol::SplitHead(entry.destination, kPathTokenLength).first == kTokenApp) {
      std::string folder = tol::AddEdgeSlash(tol::FolderPart(file.destination), "B");
      if (!madeFolders.count(Upper(folder))) Warn(value.line, "file-folder-missing", {where, folder});
    }
    installed_.insert(upper);
    tol::AddFileIfAbsent(lists_.DeleteFileList, file.destination, file.option);
    result_.summary.files.push_back(std::move(file));
  }
}

Place PlaceOf(std::string_view head) {
  if (head == kPlaceDesktop) return Place::Desktop;
  if (head == kPlaceStartup) return Place::Startup;
  if (head == kPlaceSendTo) return Place::SendTo;
  return Place::StartMenu;
}

void Checker::CheckShortcuts() {
  const std::string prefix = std::string("[") + kShortCut + "] ";
  for (const auto& n : Numbers(kShortCut, kName)) {
    const int nameLine = LineOf(kShortCut, NumberedKey(kName, n));
    if (nameLine != 0 && Get(kShortCut, NumberedKey(kMake, n)).value.empty())
      Warn(nameLine, "shortcut-no-target", {prefix + NumberedKey(kName, n), NumberedKey(kMake, n)});
  }
  // The table that the install run builds when every place is ticked.
  tol::KeyNumbers keys;
  tol::CollectShortcuts(snapshot_, {true, true, true, true}, tables_, &keys);
  for (std::size_t k = 1; k <= tables_.ShortcutCount(); ++k) {
    const std::string makeKey = NumberedKey(kMake, keys[k - 1]), nameKey = NumberedKey(kName, keys[k - 1]);
    const std::string& make = tables_.ShortcutTable[k];
    const std::string& name = tables_.ShortcutNameTable[k];
    const int makeLine = LineOf(kShortCut, makeKey), nameLine = LineOf(kShortCut, nameKey);
    std::string target = Resolve(make);
    TokenUse use = CheckToken(TokenKind::Path, make, prefix + makeKey, makeLine);
    if (use == TokenUse::None) Warn(makeLine, "no-token", {prefix + makeKey, make, target});
    if (use == TokenUse::Exact && tol::SplitHead(make, kPathTokenLength).first == kTokenApp && !Installed(target))
      Warn(makeLine, "shortcut-not-installed", {prefix + makeKey, target});
    if (nameLine != 0 && name != kDefaultShortcutName) CheckToken(TokenKind::Place, name, prefix + nameKey, nameLine);
    tol::ShortcutPlacement placement = tol::PlaceShortcut(name, target);
    Summary::Shortcut shortcut{makeLine, PlaceOf(placement.head), tol::RemoveEdgeSlash(placement.rest, "T"), target};
    tol::AddIfAbsent(lists_.DeleteShortCutList, placement.head + tol::JoinPath("", shortcut.name) + ".lnk");
    result_.summary.shortcuts.push_back(std::move(shortcut));
  }
}

const char* RootName(tol::RegistryRoot root) {
  switch (root) {
    case tol::RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case tol::RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case tol::RegistryRoot::Users: return "HKEY_USERS";
    case tol::RegistryRoot::CurrentUser: break;
  }
  return "HKEY_CURRENT_USER";
}

std::string KeyText(const tol::RegistryKeyEntry& key) {
  return key.path.empty() ? RootName(key.root) : std::string(RootName(key.root)) + "\\" + key.path;
}

void Checker::CheckRegistry() {
  const std::string prefix = std::string("[") + kRegistry + "] ";
  std::vector<std::string> numbers = Numbers(kRegistry, kKey);
  for (const char* other : {kName, kValue})
    for (auto& n : Numbers(kRegistry, other)) numbers.push_back(std::move(n));
  std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (const auto& n : numbers) {
    const std::string keyKey = NumberedKey(kKey, n), nameKey = NumberedKey(kName, n), valueKey = NumberedKey(kValue, n);
    Read key = Get(kRegistry, keyKey);
    const int nameLine = LineOf(kRegistry, nameKey), valueLine = LineOf(kRegistry, valueKey);
    if (key.value.empty()) {
      if (nameLine != 0 || valueLine != 0)
        Warn(nameLine != 0 ? nameLine : valueLine, "registry-no-key",
             {prefix + (nameLine != 0 ? nameKey : valueKey), keyKey});
    } else if (Get(kRegistry, nameKey).value.empty()) {
      CheckToken(TokenKind::Root, key.value, prefix + keyKey, key.line);
      Warn(key.line, "registry-no-name", {prefix + keyKey, nameKey});
    }
  }
  // The entries that the install run writes.
  tol::KeyNumbers keys;
  tol::CollectRegistry(snapshot_, tables_, &keys);
  for (std::size_t k = 1; k <= tables_.RegistryCount(); ++k) {
    const std::string keyKey = NumberedKey(kKey, keys[k - 1]), valueKey = NumberedKey(kValue, keys[k - 1]);
    const int keyLine = LineOf(kRegistry, keyKey), valueLine = LineOf(kRegistry, valueKey);
    const std::string& value = tables_.RegistryValueTable[k];
    CheckToken(TokenKind::Root, tables_.RegistryKeyTable[k], prefix + keyKey, keyLine);
    if (valueLine != 0 && CheckToken(TokenKind::Type, value, prefix + valueKey, valueLine) == TokenUse::Exact) {
      auto [type, data] = tol::SplitHead(value, kTypeTokenLength);
      if (type == kTypeInteger && !tol::TryParseRegistryInteger(data)) Warn(valueLine, "bad-integer", {prefix + valueKey, data});
    }
    tol::RegistryData data = tol::RegistryDataOf(value);
    result_.summary.registry.push_back({keyLine, KeyText(tol::SplitRegistryKey(tables_.RegistryKeyTable[k])),
                                        tables_.RegistryNameTable[k], data.integer,
                                        data.integer ? std::to_string(data.number) : data.text, false});
  }
}

void Checker::CheckDeleteRegistry() {
  tol::CollectExtraDeleteKeys(snapshot_, lists_.ExtraDeleteKeys);
  for (const auto& n : Numbers(kDeleteRegistry, kKey)) {
    const std::string keyKey = NumberedKey(kKey, n);
    Read key = Get(kDeleteRegistry, keyKey);
    if (key.value.empty()) continue;
    const std::string where = std::string("[") + kDeleteRegistry + "] " + keyKey;
    const tol::RegistryKeyEntry entry = tol::SplitDeleteRegistryKey(key.value);
    // A root alone has its own warning; any other shared key is an error, and the
    // token's spelling no longer matters for it.
    if (!entry.path.empty() && tol::SharedRegistryKey(entry.root, entry.path)) {
      Error(key.line, "delete-shared", {where, KeyText(entry)});
      continue;
    }
    if (CheckToken(TokenKind::Root, key.value, where, key.line) == TokenUse::Exact && entry.path.empty())
      Warn(key.line, "delete-root", {where, key.value});
  }
}

void Checker::CheckExecuteFile() {
  Read file = Get(kExecuteFile, kFile);
  if (file.value.empty()) return;
  const std::string where = std::string("[") + kExecuteFile + "] " + kFile;
  std::string path = Resolve(file.value);
  result_.summary.executeFile = path;
  TokenUse use = CheckToken(TokenKind::Path, file.value, where, file.line);
  if (use == TokenUse::None) Warn(file.line, "no-token", {where, file.value, path});
  if (Installed(path)) return;
  bool inTarget = use != TokenUse::Exact || tol::SplitHead(file.value, kPathTokenLength).first == kTokenApp;
  if (inTarget) {
    Error(file.line, "execute-not-installed", {where, path});
  } else {
    Warn(file.line, "execute-outside", {where, path});
  }
}

// [Product]: the platform picks the registry view and (Sys); the icon is a path of the
// install, which only a path token can name.
void Checker::CheckProduct() {
  Read platform = Get(kProduct, kPlatform);
  std::optional<tol::RegistryView> view = tol::PlatformView(platform.value);
  if (!view) Error(platform.line, "bad-platform", {platform.value});
  platform64_ = view == tol::RegistryView::Bits64;
  Read icon = Get(kProduct, kIcon);
  const std::string where = std::string("[") + kProduct + "] " + kIcon;
  if (!icon.value.empty() && CheckToken(TokenKind::Path, icon.value, where, icon.line) != TokenUse::Exact)
    Error(icon.line, "icon-no-token", {where, icon.value});
}

constexpr std::uint16_t kMachineX86 = 0x14C;
constexpr std::uint16_t kMachineX64 = 0x8664;
// Enough of a program file for its PE header, which lies near the start.
constexpr std::size_t kPeHeadBytes = 64 * 1024;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The first bytes of a compressed file's content, expanded: after the header, a flag
// byte for each eight items, low bit first; a set bit is a literal byte, a clear one two
// bytes of a position in a 4096-byte window (which starts blank, written from 4080 on)
// and a length less 3.
std::string ExpandedStart(std::string_view packed, std::size_t count) {
  std::string out, window(4096, ' ');
  std::size_t in = tol::kLzHeaderSize, at = 4096 - 16;
  auto put = [&](char c) {
    out += c;
    window[at] = c;
    at = (at + 1) & 4095;
  };
  while (out.size() < count && in < packed.size()) {
    unsigned flags = static_cast<unsigned char>(packed[in++]);
    for (int bit = 0; bit < 8 && out.size() < count && in < packed.size(); ++bit, flags >>= 1) {
      if (flags & 1) {
        put(packed[in++]);
        continue;
      }
      if (packed.size() - in < 2) return out;
      const unsigned low = static_cast<unsigned char>(packed[in]), high = static_cast<unsigned char>(packed[in + 1]);
      in += 2;
      const std::size_t from = low | ((high & 0xF0) << 4);
      for (std::size_t i = 0; i < (high & 0x0F) + 3u; ++i) put(window[(from + i) & 4095]);
    }
  }
  return out;
}

// The Machine field of a PE file's header (after "MZ", the header's offset at 0x3C, and
// "PE\0\0" there); 0 for bytes that are no PE file.
std::uint16_t PeMachine(std::string_view bytes) {
  if (bytes.size() < 0x40 || bytes.substr(0, 2) != "MZ") return 0;
  const std::uint32_t at = LittleEndian(bytes, 0x3C, 4);
  if (at > bytes.size() || bytes.size() - at < 6 || bytes.substr(at, 4) != std::string_view("PE\0\0", 4)) return 0;
  return static_cast<std::uint16_t>(LittleEndian(bytes, at + 4, 2));
}

std::string MachineName(std::uint16_t machine) {
  if (machine == kMachineX86) return "x86";
  if (machine == kMachineX64) return "x64";
  if (machine == 0xAA64) return "ARM64";
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(machine >> shift) & 0xF];
  return hex;
}

// The programs and libraries that the install copies, by the machine of their PE
// header, against the platform: a library in (Sys) is loaded only by programs of the
// platform's own kind, and a 64-bit program does not read the 32-bit registry view.
void Checker::CheckArchitectures() {
  const std::uint16_t own = platform64_ ? kMachineX64 : kMachineX86;
  const std::string platform = platform64_ ? "x64" : "x86";
  const std::string system = Upper(globals_.SystemFolder) + "\\";
  int localLine = 0;
  for (const auto& value : result_.summary.registry)
    if (localLine == 0 && value.key.rfind("HKEY_LOCAL_MACHINE", 0) == 0) localLine = value.line;
  for (const auto& file : result_.summary.files) {
    const std::string upper = Upper(file.destination);
    const bool program = upper.ends_with(".EXE");
    const bool library = upper.ends_with(".DLL") || upper.ends_with(".OCX");
    auto source = medium_.FindFile(file.source);
    if ((!program && !library) || !source) continue;
    const std::string head = MediumFolder::Head(*source, kPeHeadBytes);
    const std::uint16_t machine = PeMachine(file.compressed ? ExpandedStart(head, kPeHeadBytes) : head);
    if (machine == 0) continue;
    std::string where;
    for (const auto& line : scan_.lines)
      if (line.number == file.line && line.kind == tol::ProfileLine::Kind::Key) where = "[" + line.section + "] " + line.name;
    if (library && upper.starts_with(system) && machine != own)
      Warn(file.line, "system-architecture", {where, file.source, MachineName(machine), platform, globals_.SystemFolder});
    if (program && machine == kMachineX64 && !platform64_ && localLine != 0)
      Warn(file.line, "registry-view", {where, file.source, std::to_string(localLine)});
  }
}

// Whether `key` is `parent` or lies below it.
bool Below(const tol::RegistryKeyEntry& key, const tol::RegistryKeyEntry& parent) {
  if (key.root != parent.root || parent.path.empty()) return false;
  std::string k = Upper(tol::RemoveEdgeSlash(key.path, "B")), p = Upper(tol::RemoveEdgeSlash(parent.path, "B"));
  return k == p || (k.size() > p.size() && k.compare(0, p.size(), p) == 0 && k[p.size()] == '\\');
}

// What the uninstall does, from the record that this install would write, loaded as the
// uninstall loads it.
void Checker::SummariseUninstall() {
  Summary& s = result_.summary;
  Summary::Uninstall& u = s.uninstall;
  u.recordFile = tol::RemoveEdgeSlash(target_, "B") + "\\" + kRecordFileName;
  u.entryKey = std::string("HKEY_LOCAL_MACHINE\\") + tol::UninstallEntryKeyPath(s.uninstallKeyName);
  u.uninstaller = tol::JoinPath(globals_.WindowsFolder, "APPUNSET.EXE");
  tol::CompleteRecordLists(lists_, u.recordFile);
  const std::string record =
      tol::RecordBytes(lists_, s.unSetupTitle, target_, tol::UninstallEntryKeyPath(s.uninstallKeyName),
                       platform64_ ? tol::RegistryView::Bits64 : tol::RegistryView::Bits32);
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
  for (std::size_t k = 1; k <= removal.FolderCount(); ++k) u.folders.push_back(removal.FolderTable[k]);
  u.folders.push_back(target_);
  std::vector<tol::RegistryKeyEntry> deleted;
  for (std::size_t k = 1; k <= removal.RegistryCount(); ++k) {
    tol::RegistryKeyEntry key = tol::SplitDeleteRegistryKey(removal.RegistryKeyTable[k]);
    if (key.path.empty() || tol::SharedRegistryKey(key.root, key.path)) continue;  // never deleted
    deleted.push_back(key);
    u.registryKeys.push_back(KeyText(key));
  }
  for (std::size_t i = 0; i < s.registry.size(); ++i) {
    tol::RegistryKeyEntry key = tol::SplitRegistryKey(tables_.RegistryKeyTable[i + 1]);
    s.registry[i].removed = std::any_of(deleted.begin(), deleted.end(), [&](const auto& d) { return Below(key, d); });
  }
}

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
