/*
 * Resolves the entries of a medium's script the way the install collects them, records what would
 * be installed in result_.summary and lists_, and reports what looks wrong through Warn and Error.
 * The steps share state, so their order matters. CheckProduct sets platform64_, which
 * CheckArchitectures reads together with the files and registry values of the summary.
 * CheckFolders and CheckFolderTrees have to come before CheckFiles, which takes the folders they
 * gathered as the ones that exist. Trees and files also claim their destinations in one map,
 * destinations_, so that a clash between the two sections shows.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "setup/install/collect.h"
#include "setup/install/lzheader.h"
#include "setup/run/trust.h"
#include "setup/script/fileio.h"
#include "setup/script/pathedge.h"
#include "setup/script/textcodec.h"
#include "tools/check/checker.h"
#include "tools/check/link.h"
#include "tools/check/pe.h"

// The checks of the script's sections, one by one, and of the programs that the install copies.
namespace check {
namespace fs = std::filesystem;
using namespace script;

// Works in two passes, because a folder's parent may stand later in the list: the first resolves
// and records the entries, the second looks up each parent among them. The second pass uses one
// index for uppers, inTarget, keys and s.folders, so the four must grow in step.
void Checker::CheckFolders() {
  // The tables count from 1 and the key numbers from 0, so keys[k - 1] is the script number of
  // table slot k. Script numbers can have gaps, so k itself must not be used to name a key.
  tol::KeyNumbers keys;
  tol::CollectFolders(snapshot_, tables_, &keys);
  Summary& s = result_.summary;
  std::vector<std::string> uppers;
  std::vector<bool> inTarget;
  for (std::size_t k = 1; k <= tables_.FolderCount(); ++k) {
    const std::string& entry = tables_.FolderTable[k];
    const std::string key = NumberedKey(kFolder, keys[k - 1]);
    const int line = LineOf(kMakeFolder, key);
    std::string path = tol::AddEdgeSlash(Resolve(entry), "B");
    TokenUse use = CheckToken(TokenKind::Path, entry, std::string("[") + kMakeFolder + "] " + key, line, path);
    if (use == TokenUse::None) Warn(line, "no-token", {std::string("[") + kMakeFolder + "] " + key, entry, path});
    s.folders.push_back({line, path});
    tol::AddIfAbsent(lists_.DeleteFolderList, path);
    uppers.push_back(Upper(path));
    inTarget.push_back(tol::SplitHead(entry, kPathTokenLength).first == kTokenApp);
  }
  // Each folder is made one level deep, in the order of the list.
  const std::string targetUpper = Upper(target_);
  // With the entries "A\B\" and then "A\" below the target folder, i = 0 finds its parent at
  // position 1 and gives folder-order. Without the second entry the search reaches the end and
  // gives folder-parent-missing. A folder directly below the target folder needs no entry for its
  // parent.
  for (std::size_t i = 0; i < uppers.size(); ++i) {
    if (!inTarget[i] || uppers[i] == targetUpper) continue;
    std::string parent = tol::AddEdgeSlash(tol::ParentFolder(tol::RemoveEdgeSlash(uppers[i], "B")), "B");
    if (parent == targetUpper) continue;
    auto at = std::find(uppers.begin(), uppers.end(), parent);
    const std::string key = NumberedKey(kFolder, keys[i]);
    if (at == uppers.end()) {
      // The parent is worked out again from the path in the summary, since `parent` is in upper
      // case and the message should show the script's spelling.
      Warn(s.folders[i].line, "folder-parent-missing",
           {key, s.folders[i].path, tol::AddEdgeSlash(tol::ParentFolder(tol::RemoveEdgeSlash(s.folders[i].path, "B")), "B")});
    } else if (static_cast<std::size_t>(at - uppers.begin()) > i) {
      std::size_t j = at - uppers.begin();
      Warn(s.folders[i].line, "folder-order",
           {key, s.folders[i].path, NumberedKey(kFolder, keys[j]), std::to_string(s.folders[j].line)});
    }
  }
}

// Expands the [CopyFolder] entries through CollectFolderTrees, which reads the medium by way of
// the `list` callback. An entry without a source folder, or whose folder is not found, gets an
// error and adds nothing to the summary, the uninstall lists or the destinations.
void Checker::CheckFolderTrees() {
  auto list = [this](const std::string& folder, std::vector<tol::FolderEntry>& entries) {
    auto found = medium_.FindFolder(folder);
    if (!found) return false;
    std::error_code ec;
    // The error_code forms keep a folder that can't be read from throwing. A listing that breaks
    // off leaves ec set, and the callback then returns false even though some entries were already
    // added.
    for (fs::directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec)) {
      // A link is listed as what it points at (a folder's path ends with "\") but never
      // walked or sized.
      const bool link = IsLink(*it);
      // Kept apart from ec, so that one entry whose type or size can't be read does not end the
      // listing. On failure file_size returns the largest value of its type, which the cast would
      // turn negative, so 0 is stored instead.
      std::error_code typeError;
      const bool isFolder = it->is_directory(typeError);
      const std::uintmax_t size = isFolder || link ? 0 : it->file_size(typeError);
      entries.push_back(
          {Utf8Path(it->path().filename()), isFolder, typeError ? 0 : static_cast<std::int64_t>(size), link});
    }
    return !ec;
  };
  tol::KeyNumbers keys;
  const std::vector<tol::FolderTree> trees = tol::CollectFolderTrees(snapshot_, "", list, &keys);
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const tol::FolderTree& tree = trees[i];
    const std::string key = NumberedKey(kFolder, keys[i]);
    const std::string where = std::string("[") + kCopyFolder + "] " + key;
    // The entry is read again in its raw form, because the line number and the text from the first
    // comma on are needed for the messages.
    Read value = Get(kCopyFolder, key);
    const std::string top = tol::AddEdgeSlash(Resolve(tree.destination), "B");
    TokenUse use = CheckToken(TokenKind::Path, tree.destination, where, value.line, top);
    if (use == TokenUse::None) Warn(value.line, "no-token", {where, tree.destination, top});
    std::size_t comma = value.value.find(',');
    std::string tail = comma == std::string::npos ? "" : value.value.substr(comma);
    // The comparison is exact and takes in everything after the first comma, so ",/f" and ",/F,/C"
    // are both reported.
    if (!tail.empty() && tail != ",/F" && tail != ",/C" && tail != ",/L") Warn(value.line, "file-option", {where, tail});
    if (tree.source.empty()) {
      Error(value.line, "tree-no-folder", {where, tree.destination});
      continue;
    }
    Summary::Tree t;
    t.line = value.line;
    // Dropping the first character is valid only because an empty source has already left the loop
    // above.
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
      // Climbs from the top folder towards the target folder and stops there, because the path is
      // then no longer than target_. With the target "C:\App\" and the top "C:\App\a\b\c\" it
      // gathers "C:\App\a\b\" and then "C:\App\a\".
      for (std::string up = tol::AddEdgeSlash(tol::FolderPart(tol::RemoveEdgeSlash(top, "B")), "B");
           up.size() > target_.size() && Upper(up).starts_with(Upper(target_));
           up = tol::AddEdgeSlash(tol::FolderPart(tol::RemoveEdgeSlash(up, "B")), "B"))
        above.push_back(up);
      // The levels were gathered deepest first, so they are walked backwards to enter the list
      // parent first. AddIfAbsent leaves out those that an earlier entry brought in.
      for (auto it = above.rbegin(); it != above.rend(); ++it) {
        treeFolders_.insert(Upper(*it));
        tol::AddIfAbsent(lists_.DeleteFolderList, *it);
      }
    }
    // CheckFiles adds treeFolders_ to its known folders, so a [CopyFile] entry may install into a
    // folder that only a tree makes.
    treeFolders_.insert(Upper(top));
    tol::AddIfAbsent(lists_.DeleteFolderList, top);
    for (const auto& folder : tree.folders) {
      t.folders.push_back(top + folder);
      treeFolders_.insert(Upper(t.folders.back()));
      tol::AddIfAbsent(lists_.DeleteFolderList, t.folders.back());
    }
    for (const auto& link : tree.links) Warn(value.line, "tree-link", {where, t.source + link});
    for (const auto& name : tree.badNames) Error(value.line, "name-trailing-dot", {where, t.source + name});
    bool overlapped = false;
    for (const auto& f : tree.files) {
      Summary::Tree::File file;
      file.source = t.source + f.path;
      file.destination = top + f.path;
      // Such a file is left out altogether: it claims no destination and counts neither in the
      // tree's files nor in its bytes.
      if (f.path.find(',') != std::string::npos) {
        Error(value.line, "tree-comma", {where, file.source});
        continue;
      }
      // A trailing "_" marks a compressed file, whose installed name comes from its header. If the
      // header can't be parsed, the file stays in the summary under its name with the "_", so the
      // later steps still see it.
      if (file.destination.back() == '_') {
        file.compressed = true;
        auto source = medium_.FindFile(file.source);
        // A file that can't be found is parsed as empty text, which spares a separate branch for
        // it.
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
      // try_emplace leaves an existing claim alone, so later clashes are reported against the
      // first claimant. The key is in upper case because Windows file names ignore case. The
      // stored text is what a later message shows as the earlier entry.
      auto [earlier, fresh] = destinations_.try_emplace(upper, where, value.line);
      if (!fresh && !overlapped) {
        overlapped = true;  // once for each tree: trees that overlap share many files
        Warn(value.line, "tree-overlap",
             {where, file.destination, earlier->second.first, std::to_string(earlier->second.second)});
      }
      installed_.insert(upper);
      tol::AddFileIfAbsent(lists_.DeleteFileList, file.destination, tree.option);
      // Adds the size on the medium, so a compressed file counts with its packed size. Links and
      // files whose size could not be read were listed with 0.
      t.bytes += f.size;
      t.files.push_back(std::move(file));
    }
    result_.summary.trees.push_back(std::move(t));
  }
}

// Goes through the numbered [CopyFile] entries of the script beside the shorter list that
// CollectFiles accepted, so that an entry the install would pass over can still be reported with
// its line.
void Checker::CheckFiles() {
  tol::KeyNumbers keys;
  auto probe = [this](const std::string& source) {
    tol::SourceFile file;
    if (auto found = medium_.FindFile(source)) {
      std::error_code ec;
      file.exists = true;
      file.size = static_cast<std::int64_t>(fs::file_size(*found, ec));
      // Tells a file that is there but could not be measured from one whose size is known; `size`
      // means something only when this is true.
      file.sized = !ec;
    }
    return file;
  };
  tol::CollectFiles(snapshot_, "", probe, tables_, &keys);

  // Holds upper-case paths ending with "\", the same form in which the folder of a file is looked
  // up below.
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
    std::size_t comma = value.value.find(',');
    std::string tail = comma == std::string::npos ? "" : value.value.substr(comma);
    if (!tail.empty() && tail != ",/F" && tail != ",/C" && tail != ",/L") Warn(value.line, "file-option", {where, tail});

    const std::string name = tol::FileNamePart(entry.destination);
    // `slot` advances only on a match, which relies on Numbers and CollectFiles giving the same
    // order. If entries 1, 2 and 3 exist and 2 has no source, keys holds 1 and 3: entry 2 is
    // compared with 3, reported as missing, and slot stays at 2 until entry 3 matches it.
    bool collected = slot <= keys.size() && keys[slot - 1] == n;
    if (!collected) {
      // The token check is made here too, because this branch leaves the loop before the one
      // below. Without a source there is no header to read, so the path is shown unexpanded.
      if (CheckToken(TokenKind::Path, entry.destination, where, value.line, resolved) == TokenUse::None)
        Warn(value.line, "no-token", {where, entry.destination, resolved});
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
    // Comes after the expansion of a compressed name, so that a finding about the token shows the
    // file as it will be installed.
    const TokenUse use = CheckToken(TokenKind::Path, entry.destination, where, value.line, file.destination);
    if (use == TokenUse::None) Warn(value.line, "no-token", {where, entry.destination, resolved});
    const std::string upper = Upper(file.destination);
    auto [earlier, fresh] = destinations_.try_emplace(upper, key, value.line);
    if (!fresh)
      Warn(value.line, "duplicate-destination",
           {where, file.destination, earlier->second.first, std::to_string(earlier->second.second)});
    // Only paths that start with the target folder's token are tested. Folders named by other
    // tokens are not expected to be made by the script.
    if (tol::SplitHead(entry.destination, kPathTokenLength).first == kTokenApp) {
      std::string folder = tol::AddEdgeSlash(tol::FolderPart(file.destination), "B");
      if (!madeFolders.count(Upper(folder))) Warn(value.line, "file-folder-missing", {where, folder});
    }
    installed_.insert(upper);
    tol::AddFileIfAbsent(lists_.DeleteFileList, file.destination, file.option);
    result_.summary.files.push_back(std::move(file));
  }
}

namespace {

// Any head that is not one of the three compared here counts as the Start menu, an empty one
// included.
Place PlaceOf(std::string_view head) {
  if (head == kPlaceDesktop) return Place::Desktop;
  if (head == kPlaceStartup) return Place::Startup;
  if (head == kPlaceSendTo) return Place::SendTo;
  return Place::StartMenu;
}

}  // namespace

// The first loop looks for names without a target, and the second covers the shortcuts that the
// install would build. A line number of 0 is taken to mean that the script has no such key.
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
    TokenUse use = CheckToken(TokenKind::Path, make, prefix + makeKey, makeLine, target);
    if (use == TokenUse::None) Warn(makeLine, "no-token", {prefix + makeKey, make, target});
    // Asked only for a target written with the exact token of the target folder, since a program
    // elsewhere, such as one of Windows, need not come from this medium.
    if (use == TokenUse::Exact && tol::SplitHead(make, kPathTokenLength).first == kTokenApp && !Installed(target))
      Warn(makeLine, "shortcut-not-installed", {prefix + makeKey, target});
    tol::ShortcutPlacement placement = tol::PlaceShortcut(name, target);
    Summary::Shortcut shortcut{makeLine, PlaceOf(placement.head), tol::RemoveEdgeSlash(placement.rest, "T"), target};
    // A name that the script does not give, or that equals the default one, is not tested for a
    // place token.
    if (nameLine != 0 && name != kDefaultShortcutName)
      CheckToken(TokenKind::Place, name, prefix + nameKey, nameLine, shortcut.name + ".lnk");
    tol::AddIfAbsent(lists_.DeleteShortCutList, placement.head + tol::JoinPath("", shortcut.name) + ".lnk");
    result_.summary.shortcuts.push_back(std::move(shortcut));
  }
}

namespace {

// The first path token in a text, letter case aside, as it is written there; "" for none.
std::string PathTokenIn(std::string_view text) {
  // Tries every "(" in turn, so a bracket that opens no token does not hide a later one: in
  // "a(b(Sys)" the first fails and the second gives "(Sys)".
  for (std::size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    const std::string_view head = text.substr(at, kPathTokenLength);
    for (const char* token : TokensOf(TokenKind::Path).tokens)
      if (tol::EqualsNoCase(head, token)) return std::string(head);
  }
  return {};
}

}  // namespace

// Two passes: the first covers every number used in the section and finds entries lacking a key or
// a name, the second examines what CollectRegistry gathered and fills the summary.
void Checker::CheckRegistry() {
  const std::string prefix = std::string("[") + kRegistry + "] ";
  // The numbers of all three kinds of key are joined, so an entry that has only a name or only a
  // value is noticed as well.
  std::vector<std::string> numbers = Numbers(kRegistry, kKey);
  for (const char* other : {kName, kValue})
    for (auto& n : Numbers(kRegistry, other)) numbers.push_back(std::move(n));
  // The numbers are text, so the shorter one goes first and equal lengths compare by character:
  // "2" comes before "10". Sorting also brings equal numbers together, which std::unique needs in
  // order to drop them.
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
      CheckToken(TokenKind::Root, key.value, prefix + keyKey, key.line, KeyAsItLies(tol::SplitRegistryKey(key.value), View()));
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
    const std::string lies = KeyAsItLies(tol::SplitRegistryKey(tables_.RegistryKeyTable[k]), View());
    CheckToken(TokenKind::Root, tables_.RegistryKeyTable[k], prefix + keyKey, keyLine, lies);
    tol::RegistryData data = tol::RegistryDataOf(value);
    // A path token in the data is told as such, not as a type token that is none.
    const std::string pathToken = data.integer ? "" : PathTokenIn(data.text);
    // True when the data starts with a path token and no type token was taken off it. A value such
    // as "(Sys)\x.dll" then gets the value-token warning alone, while "text (Sys)" still goes
    // through the type check.
    const bool tokenFirst = !pathToken.empty() && data.text == value && value.starts_with(pathToken);
    if (valueLine != 0 && !tokenFirst && CheckToken(TokenKind::Type, value, prefix + valueKey, valueLine) == TokenUse::Exact) {
      auto [type, number] = tol::SplitHead(value, kTypeTokenLength);
      if (type == kTypeInteger && !tol::TryParseRegistryInteger(number))
        Warn(valueLine, "bad-integer", {prefix + valueKey, number});
    }
    if (!pathToken.empty()) Warn(valueLine, "value-token", {prefix + valueKey, pathToken, data.text});
    // Exactly one value is added for each table slot, in table order, because CheckDeployment
    // finds the line of slot k at registry[k - 1].
    result_.summary.registry.push_back({keyLine, lies, tables_.RegistryNameTable[k], data.integer,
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
    // A mistaken root token names another key than meant: told with the key it names.
    // Otherwise a root alone has its own warning, and any other shared key is an error,
    // for which the token's backslash no longer matters.
    const std::size_t before = result_.findings.size();
    // May add findings of its own, which is why their number was noted just before.
    const TokenUse use = CheckToken(TokenKind::Root, key.value, where, key.line, KeyAsItLies(entry, View()));
    if (use == TokenUse::Other) continue;
    if (!entry.path.empty() && tol::SharedRegistryKey(entry.root, entry.path)) {
      // Takes back what CheckToken has just reported for this entry, leaving the one error. The
      // list can only shrink here, so findings of earlier entries stay.
      result_.findings.resize(before);
      Error(key.line, "delete-shared", {where, KeyText(entry)});
      continue;
    }
    if (use == TokenUse::Exact && entry.path.empty()) Warn(key.line, "delete-root", {where, key.value});
  }
}

void Checker::CheckExecuteFile() {
  Read file = Get(kExecuteFile, kFile);
  if (file.value.empty()) return;
  const std::string where = std::string("[") + kExecuteFile + "] " + kFile;
  std::string path = Resolve(file.value);
  result_.summary.executeFile = path;
  TokenUse use = CheckToken(TokenKind::Path, file.value, where, file.line, path);
  if (use == TokenUse::None) Warn(file.line, "no-token", {where, file.value, path});
  // Must come before the test below, which could otherwise add a second finding for a path whose
  // token was already reported as mistaken.
  if (Installed(path) || use == TokenUse::Other) return;  // a mistaken token is told already
  // A path without any token is treated like one in the target folder. So a file that is not
  // installed is an error there, but only a warning under another token, where it may already
  // exist on the machine.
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
  // An unknown platform leaves the view empty, which compares unequal to Bits64, so the remaining
  // checks go on as for a 32-bit product.
  platform64_ = view == tol::RegistryView::Bits64;
  Read icon = Get(kProduct, kIcon);
  const std::string where = std::string("[") + kProduct + "] " + kIcon;
  // A mistaken token is an error of its own; without any token the icon goes unused.
  if (!icon.value.empty() && CheckToken(TokenKind::Path, icon.value, where, icon.line, Resolve(icon.value)) == TokenUse::None)
    Error(icon.line, "icon-no-token", {where, icon.value});
}

namespace {

// The first bytes of a compressed file's content, expanded: after the header, a flag
// byte for each eight items, low bit first; a set bit is a literal byte, a clear one two
// bytes of a position in a 4096-byte window (which starts blank, written from 4080 on)
// and a length less 3.
std::string ExpandedStart(std::string_view packed, std::size_t count) {
  // Stops once `count` bytes are out or the input ends. The count is tested between items and an
  // item gives up to 18 bytes, so the result can be up to 17 bytes longer than asked, or shorter
  // when the input runs out.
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
      // The caller passes only the head of the file, so the last pair may be cut in two; what was
      // expanded up to there is still returned.
      if (packed.size() - in < 2) return out;
      const unsigned low = static_cast<unsigned char>(packed[in]), high = static_cast<unsigned char>(packed[in + 1]);
      in += 2;
      // The high half of the second byte supplies the top four bits of the position, the low half
      // the length. The bytes 0x12 and 0x34 give position 0x312 and length 4 + 3 = 7.
      const std::size_t from = low | ((high & 0xF0) << 4);
      // Copies byte by byte through put, because the source may run into bytes that this same copy
      // writes. After a first literal "A" at 4080, the pair 0xF0, 0xF2 reads from 4080 for 5 bytes
      // and gives five more "A"s. A block copy would read blanks instead.
      for (std::size_t i = 0; i < (high & 0x0F) + 3u; ++i) put(window[(from + i) & 4095]);
    }
  }
  return out;
}

std::string MachineName(std::uint16_t machine) {
  if (machine == kMachineX86) return "x86";
  if (machine == kMachineX64) return "x64";
  if (machine == kMachineArm64) return "ARM64";
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  // Takes four bits at a time from the top, so there are always four digits: 0x1C4 becomes
  // "0x01C4".
  for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(machine >> shift) & 0xF];
  return hex;
}

}  // namespace

// The programs and libraries that the install copies, by the machine of their PE
// header, against the platform: a library in (Sys) is loaded only by programs of the
// platform's own kind, and a 64-bit program does not read the 32-bit registry view.
void Checker::CheckArchitectures() {
  const std::uint16_t own = platform64_ ? kMachineX64 : kMachineX86;
  const std::string platform = platform64_ ? "x64" : "x86";
  // The closing "\" keeps a folder whose name merely begins like the system folder's from
  // matching.
  const std::string system = Upper(globals_.SystemFolder) + "\\";
  int localLine = 0;
  // Keeps the line of the first value below HKEY_LOCAL_MACHINE; 0 means there is none, and then
  // the registry-view warning is not given.
  for (const auto& value : result_.summary.registry)
    if (localLine == 0 && value.key.rfind("HKEY_LOCAL_MACHINE", 0) == 0) localLine = value.line;
  for (const auto& file : result_.summary.files) {
    const std::string upper = Upper(file.destination);
    const bool program = upper.ends_with(".EXE");
    const bool library = upper.ends_with(".DLL") || upper.ends_with(".OCX");
    auto source = medium_.FindFile(file.source);
    if ((!program && !library) || !source) continue;
    const std::string head = MediumFolder::Head(*source, kPeHeadBytes);
    // A compressed file has to be expanded first, as its PE header lies inside the packed content.
    // The start of the file is enough for that, so the whole file is not read.
    const std::uint16_t machine = PeMachine(file.compressed ? ExpandedStart(head, kPeHeadBytes) : head);
    // 0 means that no machine could be read, so a file that merely bears the extension is passed
    // over without a finding.
    if (machine == 0) continue;
    std::string where;
    // The summary keeps only the line number, so the section and key are looked up again in the
    // scanned lines, which have them as the script writes them.
    for (const auto& line : scan_.lines)
      if (line.number == file.line && line.kind == tol::ProfileLine::Kind::Key) where = "[" + line.section + "] " + line.name;
    if (library && upper.starts_with(system) && machine != own)
      Warn(file.line, "system-architecture", {where, file.source, MachineName(machine), platform, globals_.SystemFolder});
    if (program && machine == kMachineX64 && !platform64_ && localLine != 0)
      Warn(file.line, "registry-view", {where, file.source, std::to_string(localLine)});
  }
}

}  // namespace check
