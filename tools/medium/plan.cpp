/*
 * Works out which files make up an installation medium and writes them to a folder. PlanMedium has
 * the checker examine the product folder, and Planner then turns the checker's summary and the
 * script's lines into files, folders, problems and links, all gathered in one Plan. WriteMedium
 * carries that plan out: the setup program, the folders, then the files, compressing those whose
 * medium name ends in "_". It does not look at the plan's problems or fatal state, so its caller
 * has to do that first. JudgeOutput and EmptyFolder serve the choice and the clearing of the
 * output folder.
 */
#include "tools/medium/plan.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "setup/install/collect.h"
#include "setup/run/globals.h"
#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"
#include "tools/check/medium.h"
#include "tools/compress/lzcompress.h"

namespace medium {
namespace fs = std::filesystem;
using check::PathOf;
using check::Utf8Path;

namespace {

constexpr const char* kSetupProgramName = "SETUP.EXE";
constexpr std::uintmax_t kLzLimit = 0xFFFFFFFFu;  // the header tells the size in 32 bits

std::string Upper(std::string_view text) { return tol::MapString(text, tol::kMapUpperCase); }

// Plans from what the checker learnt of the product folder: its collected files, and the
// entries whose source it did not find there (a "_" entry's original has another name).
class Planner {
 public:
  // The plan is held by reference and filled in place. folder_ is read from the plan and medium_
  // is built from folder_, so their order of declaration below matters.
  Planner(std::string_view bytes, Plan& plan)
      : scan_(tol::ScanProfile(bytes)), plan_(plan), folder_(PathOf(plan.product.folder)), medium_(folder_) {}

  // The order decides conflicts, because Add keeps the first file planned for a medium path: the
  // script, then the readme, the single entries, and last the trees.
  void Run() {
    Add(PathOf(plan_.product.scriptPath), PathOf(script::kScriptFileName), false);
    PlanReadme();
    // A set, so that a line that is both collected and reported is planned once, and entries come
    // in script order. "missing-source" is only provisional here: PlanEntry looks again and also
    // accepts an original to compress.
    std::set<int> entries;
    for (const auto& file : plan_.product.summary.files) entries.insert(file.line);
    for (const auto& finding : plan_.product.findings)
      if (finding.code == "missing-source") entries.insert(finding.line);
    for (int line : entries) PlanEntry(line);
    // The [CopyFolder] trees go on the medium as they are, with their sub-folders.
    // Their folders are made too, so that an empty one is on the medium as setup makes it.
    for (const auto& tree : plan_.product.summary.trees) {
      PlanTreeFolder(tree.source);
      // Swaps the destination for the source: with source "FILES" and destination "C:\App", the
      // folder "C:\App\Help" becomes "FILES\Help". The size test leaves out the destination
      // itself, planned just above, and keeps substr within the string.
      for (const auto& folder : tree.folders)  // installed paths below the tree's destination
        if (folder.size() > tree.destination.size()) PlanTreeFolder(tree.source + folder.substr(tree.destination.size()));
      for (const auto& file : tree.files) PlanTreeFile(file.source);
    }
    // PlanMedium clears the findings after this run, so whatever must outlast it is copied here.
    // The other findings are dropped with them.
    for (const auto& finding : plan_.product.findings) {
      if (finding.code == "tree-missing" || finding.code == "tree-no-folder" || finding.code == "tree-comma" ||
          finding.code == "name-trailing-dot") {
        plan_.problems.push_back(finding);
        plan_.problems.back().args.push_back(plan_.product.folder);  // the messages name the product folder
      }
      if (finding.code == "tree-link") plan_.links.push_back(finding);
    }
  }

 private:
  // The pointer refers into scan_, which does not change after construction. Null when no line has
  // the number.
  const tol::ProfileLine* LineAt(int number) const {
    for (const auto& line : scan_.lines)
      if (line.number == number) return &line;
    return nullptr;
  }
  // The first matching key line that is marked as read; 0, the number for findings without a
  // script line, when there is none.
  int LineOf(std::string_view section, std::string_view key) const {
    for (const auto& line : scan_.lines)
      if (line.kind == tol::ProfileLine::Kind::Key && line.read && tol::EqualsNoCase(line.section, section) &&
          tol::EqualsNoCase(line.name, key))
        return line.number;
    return 0;
  }
  void Problem(int line, const char* code, std::vector<std::string> args) {
    plan_.problems.push_back({check::Severity::Error, line, code, std::move(args)});
  }
  // Each medium file once, whichever entries name it.
  void Add(const fs::path& from, const fs::path& to, bool compress) {
    // The key is the normalised path in upper case, so "Help\A.TXT" and "HELP\a.txt" count as one
    // file. A later call for the same path is ignored, with its source and its compress flag.
    if (added_.insert(Upper(Utf8Path(to.lexically_normal()))).second) plan_.files.push_back({from, to, compress});
  }
  // The path of a file of the product folder relative to it; empty when it lies outside.
  fs::path Inside(const fs::path& file) const {
    // Works on the spelling of the paths: a file HELP/A.TXT below the folder gives that relative
    // path, while one beside the folder gives a path starting with ".." and is refused. The result
    // is empty too when the paths have no common root.
    fs::path relative = file.lexically_normal().lexically_relative(folder_);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative;
  }

  void PlanReadme();
  void PlanEntry(int line);
  void PlanTreeFolder(const std::string& source) {
    auto found = medium_.FindFolder(source);
    fs::path relative = found ? Inside(*found) : fs::path();
    if (!relative.empty()) plan_.folders.push_back(relative);
  }
  // Tree files are never compressed, even when their name ends in "_"; they keep their relative
  // path.
  void PlanTreeFile(const std::string& source) {
    auto found = medium_.FindFile(source);
    fs::path relative = found ? Inside(*found) : fs::path();
    if (!relative.empty()) Add(*found, relative, false);
  }

  tol::ProfileScan scan_;
  Plan& plan_;
  fs::path folder_;
  check::MediumFolder medium_;
  // Upper-cased medium paths already planned; used by Add alone.
  std::set<std::string> added_;
};

void Planner::PlanReadme() {
  const std::string& file = plan_.product.summary.readmeFile;
  if (file.empty()) return;
  // Looked up first so that both problems below can point at the script line.
  const int line = LineOf(script::kReadme, script::kFile);
  auto found = medium_.FindFile(file);
  if (!found) return Problem(line, "readme-missing", {file, plan_.product.folder});
  fs::path relative = Inside(*found);
  if (relative.empty()) return Problem(line, "readme-outside", {file});
  Add(*found, relative, false);
}

// The [CopyFile] entry on a line: its source, the file of the destination's name.
void Planner::PlanEntry(int number) {
  const tol::ProfileLine* line = LineAt(number);
  if (!line) return;
  // The name on the medium comes from the destination: "C:\App\PROG.EX_" gives "PROG.EX_".
  const std::string name = tol::FileNamePart(tol::SplitFileEntry(line->value).destination);
  // SETUP.INI is on the medium already, and SETUP.EXE is the setup program itself.
  if (tol::EqualsNoCase(name, script::kScriptFileName) || tol::EqualsNoCase(name, kSetupProgramName)) return;
  const std::string where = std::string("[") + script::kCopyFile + "] " + line->name;
  // A plain name is copied as it is and keeps the relative path at which it was found. A file
  // found outside the product folder is reported like one not found at all.
  if (name.empty() || name.back() != '_') {
    auto found = medium_.FindFile(name);
    fs::path relative = found ? Inside(*found) : fs::path();
    if (relative.empty()) return Problem(number, "missing-source", {where, name, plan_.product.folder});
    return Add(*found, relative, false);
  }
  // The "_" stands in place of the last character of the original's name, so "PROG.EX_" may come
  // from "PROG.EXE". Originals are sought directly in the product folder, not in its sub-folders.
  std::vector<fs::path> originals = OriginalsOf(folder_, name);
  if (originals.empty())
    return Problem(number, "original-missing", {where, name, name.substr(0, name.size() - 1), plan_.product.folder});
  // With both "PROG.EXE" and "PROG.EX1" present nothing tells which one is meant, so the problem
  // lists them all and none is planned.
  if (originals.size() > 1) {
    std::string names;
    for (const auto& o : originals) names += (names.empty() ? "" : ", ") + Utf8Path(o.filename());
    return Problem(number, "original-ambiguous", {where, name, names});
  }
  const fs::path& original = originals.front();
  const std::string originalName = Utf8Path(original.filename());
  // WriteMedium hands the last byte of this name to the compressor as the missing character. A
  // byte of 0x80 or more is only a piece of a longer UTF-8 character, so such a name cannot be
  // used.
  if (static_cast<unsigned char>(originalName.back()) >= 0x80)
    return Problem(number, "original-name", {where, originalName});
  std::error_code ec;
  // file_size returns the largest possible number on failure, which would pass for a huge file
  // without the test of ec. A file of 4,294,967,295 bytes still goes; one byte more does not.
  if (fs::file_size(original, ec) > kLzLimit && !ec) return Problem(number, "too-large", {where, originalName});
  Add(original, PathOf(name), true);
}

// Whether `inner` is `outer` or lies below it, names compared without regard to case.
bool Within(const fs::path& inner, const fs::path& outer) {
  // Compares whole path components, so "C:\Apple" does not lie within "C:\App". Equal paths lie
  // within each other, which JudgeOutput uses to recognise the same folder.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || !tol::EqualsNoCase(Utf8Path(*o), Utf8Path(*i))) return false;
  }
  return true;
}

// The one spelling of a folder: absolute, links resolved as far as it exists, no final separator.
fs::path FolderKey(const fs::path& folder) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) path = fs::absolute(folder, ec).lexically_normal();
  // A final separator leaves an empty last component, which would make Within fail on otherwise
  // equal folders. "C:\App\" becomes "C:\App", while a bare root such as "C:\" stays as it is.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

Plan PlanMedium(std::string_view productFolder) {
  Plan plan;
  plan.product = check::CheckMedium(productFolder);
  if (plan.product.fatal != check::Fatal::None) return plan;
  std::string bytes;
  // The checker's result holds no raw script text, which Planner needs for line numbers and entry
  // values, so the script is read here. If that fails, the plan comes back empty with the fatal
  // state set.
  if (!tol::ReadWholeFile(plan.product.scriptPath, bytes)) {
    plan.product.fatal = check::Fatal::ScriptUnreadable;
    return plan;
  }
  // Must come before the findings are cleared, since Run reads them.
  Planner(bytes, plan).Run();
  plan.product.findings.clear();  // the product folder is no medium yet: the medium made is checked
  return plan;
}

// Finds the regular files whose name is the stem plus exactly one more character. For "PROG.EX_"
// the stem is "PROG.EX": "prog.exe" matches, "PROG.EX" is too short, "PROG.EXE1" too long, and
// "PROG.EX_" itself is excluded by its ending. A name without a final "_" gives an empty list.
std::vector<fs::path> OriginalsOf(const fs::path& folder, std::string_view compressedName) {
  std::vector<fs::path> found;
  if (compressedName.empty() || compressedName.back() != '_') return found;
  const std::string_view stem = compressedName.substr(0, compressedName.size() - 1);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    if (name.size() <= stem.size() || !tol::EqualsNoCase(std::string_view(name).substr(0, stem.size()), stem))
      continue;
    // Counts a character and not a byte: a final Japanese character of three bytes is still one
    // character. PlanEntry then refuses it with a message of its own.
    const std::size_t last = tol::Utf8CharLength(name, stem.size());
    if (last == 0 || stem.size() + last != name.size() || name.back() == '_') continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) found.push_back(it->path());
  }
  // A directory is listed in no fixed order; sorting keeps the names in the "original-ambiguous"
  // message the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

OutputUse JudgeOutput(const fs::path& product, const fs::path& output) {
  const fs::path p = FolderKey(product), o = FolderKey(output);
  // The overlap tests come before the look at the disk, so an output folder inside the product is
  // recognised even when it does not exist yet.
  if (Within(o, p)) return Within(p, o) ? OutputUse::IsProduct : OutputUse::InsideProduct;
  if (Within(p, o)) return OutputUse::HoldsProduct;
  std::error_code ec;
  if (!fs::exists(output, ec)) return OutputUse::Fresh;
  if (!fs::is_directory(output, ec)) return OutputUse::NotFolder;
  // On an error the iterator equals the end iterator, just as for an empty folder; the test of ec
  // makes a folder that cannot be listed count as NotEmpty.
  return fs::directory_iterator(output, ec) == fs::directory_iterator() && !ec ? OutputUse::Empty
                                                                               : OutputUse::NotEmpty;
}

bool EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  // Lists everything before deleting, because it is unspecified whether a running directory
  // iterator notices removals. The folder itself stays.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return false;
  bool all = true;
  // Goes on after a failed removal, so as much as possible is deleted, and reports false at the
  // end. An empty folder gives true.
  for (const auto& entry : entries) {
    std::error_code removeError;
    fs::remove_all(entry, removeError);
    all = all && !removeError;
  }
  return all;
}

WriteResult WriteMedium(const Plan& plan, std::string_view setupProgram, const fs::path& output) {
  WriteResult result;
  // Returns the result with what was written up to then; those files stay in the output folder.
  // The flag tells a source that could not be read from a target that could not be written.
  auto fail = [&](const fs::path& path, bool reading) {
    result.ok = false;
    result.reading = reading;
    result.path = Utf8Path(path);
    return result;
  };
  auto shown = [](const fs::path& relative) {
    std::string name = Utf8Path(relative);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  };
  const fs::path setup = output / kSetupProgramName;
  if (!tol::ReplaceFileContent(Utf8Path(setup), setupProgram)) return fail(setup, false);
  result.written.push_back({kSetupProgramName, "", setupProgram.size(), setupProgram.size()});
  for (const auto& folder : plan.folders) {
    std::error_code ec;
    // create_directories also returns false when the folder exists already, so only ec marks a
    // failure.
    if (!fs::create_directories(output / folder, ec) && ec) return fail(output / folder, false);
  }
  for (const auto& file : plan.files) {
    const fs::path to = output / file.to;
    std::error_code ec;
    // An error here is not looked at: without the folder the write below fails and reports the
    // target path.
    fs::create_directories(to.parent_path(), ec);
    std::string data;
    if (!tol::ReadWholeFile(Utf8Path(file.from), data)) return fail(file.from, true);
    const std::string from = file.compress ? Utf8Path(file.from.filename()) : "";
    // Taken before compression replaces the data, so that the result can tell both sizes.
    const std::uintmax_t sourceBytes = data.size();
    // The last character of the original's name goes along with the data: 'E' for "PROG.EXE", the
    // one that "PROG.EX_" no longer shows. PlanEntry has made sure that it is a single byte.
    if (file.compress) data = lzc::Compress(data, from.back());
    if (!tol::ReplaceFileContent(Utf8Path(to), data)) return fail(to, false);
    result.written.push_back({shown(file.to), from, sourceBytes, data.size()});
  }
  return result;
}

}  // namespace medium
