/*
 * Plans a package around a finished medium and writes it: a zip of the medium with its SHA-256,
 * winget's manifests and a file for Intune. ReadPackageOption gathers the options,
 * PackageOptionsComplete judges their combination and PackageOptionProblem their content;
 * PlanPackage then adds what the script says, and WritePackage puts the files on disk. The order
 * matters, because PackageOptionProblem and PlanPackage dereference optional values that only a
 * complete set of options is sure to hold. WritePackage works in a folder beside the target and
 * renames it last, so the package takes its name only when whole.
 */
#include "tools/medium/package.h"

#include <system_error>

#include "setup/script/fileio.h"
#include "setup/script/mapstring.h"
#include "setup/script/profile.h"
#include "setup/script/registry_values.h"
#include "setup/script/script_keys.h"
#include "setup/script/textcodec.h"
#include "tools/check/medium.h"
#include "tools/check/pe.h"
#include "tools/medium/zip.h"

namespace medium {
namespace fs = std::filesystem;

namespace {

// ---- the forms that winget and Intune take ----------------------------------------------

// The characters of a UTF-8 text, or -1 when it is not UTF-8.
long CountCharacters(std::string_view text) {
  // Each pass moves by one whole UTF-8 sequence, so a two-byte "é" counts as 1. The unit is the
  // code point: a letter followed by a combining mark counts as 2. An empty text gives 0.
  long count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    const std::size_t length = tol::Utf8CharLength(text, pos);
    if (length == 0) return -1;
    pos += length;
  }
  return count;
}

// Also a test of the encoding: a text that is not UTF-8 counts as -1 and so fails for each `least`
// of 0 or more.
bool LengthWithin(std::string_view text, long least, long most) {
  const long n = CountCharacters(text);
  return n >= least && n <= most;
}

// The whitespace of the patterns of winget's schema (\s of ECMAScript).
bool Whitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Characters that no part of an identifier nor a version may hold: those that Windows
// does not take in a file name, and control characters.
bool Forbidden(char32_t c) {
  // The bound lies below 0x20, so a plain blank passes here; IdParts and Address turn it away
  // through Whitespace, while ValidVersion accepts it inside a version.
  return c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
         c == '|';
}

// winget's PackageIdentifier: two to eight parts joined by ".", each of 1 to 32
// characters without dots, whitespace or forbidden characters; 128 characters at most.
std::optional<std::vector<std::string>> IdParts(std::string_view id) {
  // Settles the encoding before the loop, so that NextUtf8 meets whole sequences only. The limit
  // of 128 includes the dots.
  if (CountCharacters(id) < 0 || CountCharacters(id) > 128) return std::nullopt;
  // Begins with one empty part, and each dot opens the next: "A.B" gives A and B. "A..B" or a dot
  // at either end leaves an empty part, which the length test below refuses; an empty id has a
  // single part and fails on the count.
  std::vector<std::string> parts(1);
  for (std::size_t pos = 0; pos < id.size();) {
    const std::size_t start = pos;
    const char32_t c = tol::NextUtf8(id, pos);
    if (c == '.') {
      parts.emplace_back();
      continue;
    }
    if (Whitespace(c) || Forbidden(c)) return std::nullopt;
    // NextUtf8 has already moved `pos` past the character, so the bytes from `start` up to `pos`
    // are the character unchanged.
    parts.back().append(id.substr(start, pos - start));
  }
  if (parts.size() < 2 || parts.size() > 8) return std::nullopt;
  for (const auto& part : parts)
    if (!LengthWithin(part, 1, 32)) return std::nullopt;
  return parts;
}

// winget's PackageVersion (no forbidden character, 128 at most), which also names a
// folder of the manifests: not "." or "..", and not ending in a dot or a blank, which
// Windows drops from a folder's name.
bool ValidVersion(std::string_view version) {
  // The length test has to come first: it refuses an empty version, on which back() would be
  // undefined. "2.0 beta" passes, "2.0." does not.
  if (!LengthWithin(version, 1, 128) || version == "." || version == ".." || version.back() == '.' ||
      version.back() == ' ')
    return false;
  for (std::size_t pos = 0; pos < version.size();)
    if (Forbidden(tol::NextUtf8(version, pos))) return false;
  return true;
}

bool StartsNoCase(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && tol::EqualsNoCase(text.substr(0, head.size()), head);
}

// An address of the scheme, with something after it and no blank or control character.
bool Address(std::string_view url, bool httpAllowed) {
  const std::size_t head = StartsNoCase(url, "https://") ? 8 : httpAllowed && StartsNoCase(url, "http://") ? 7 : 0;
  if (head == 0 || url.size() <= head || !LengthWithin(url, 1, 2048)) return false;
  for (std::size_t pos = 0; pos < url.size();) {
    const char32_t c = tol::NextUtf8(url, pos);
    if (c <= 0x20 || c == 0x7F || Whitespace(c)) return false;
  }
  return true;
}

// An empty string stands for a machine without a name here. PackageOptionProblem refuses such a
// setup program, so PlanPackage can use the result untested.
std::string Architecture(std::uint16_t machine) {
  switch (machine) {
    case check::kMachineX86: return "x86";
    case check::kMachineX64: return "x64";
    case check::kMachineArm64: return "arm64";
  }
  return "";
}

check::Finding Problem(const char* code, std::vector<std::string> args, int line = 0) {
  return {check::Severity::Error, line, code, std::move(args)};
}

}  // namespace

// ---- options ----------------------------------------------------------------------------

bool ReadPackageOption(const std::vector<std::string>& args, std::size_t& i, PackageOptions& options, bool& bad) {
  // The result tells whether the argument belongs to the package options, not whether it was
  // right: a missing value sets `bad` and still returns true. `i` moves only when the value is the
  // next argument and then rests on that value, so the caller's own step leads to the next option.
  const std::string& a = args[i];
  // The two arrays run in parallel. The null slot belongs to --package, which sets two fields
  // instead of one. An option given twice keeps its last value.
  std::optional<std::string>* slots[] = {nullptr, &options.id, &options.url, &options.license, &options.description};
  const char* names[] = {"--package", "--id", "--url", "--license", "--description"};
  for (std::size_t n = 0; n < std::size(names); ++n) {
    const std::string name = names[n];
    std::string value;
    if (a == name) {
      if (i + 1 >= args.size()) {
        bad = true;
        return true;
      }
      // The next argument is taken whatever it looks like: "--id --url" makes "--url" the id.
      value = args[++i];
    } else if (a.starts_with(name + "=")) {
      value = a.substr(name.size() + 1);
    } else {
      continue;
    }
    if (slots[n]) {
      *slots[n] = value;
    } else {
      options.wanted = true;
      options.folder = value;
    }
    return true;
  }
  return false;
}

// Without --package the other options would have no effect, so even one of them makes the set
// incomplete. With it only the license may be absent, since it has a default.
bool PackageOptionsComplete(const PackageOptions& o) {
  if (o.wanted) return o.id && o.url && o.description;
  return !o.id && !o.url && !o.license && !o.description;
}

std::optional<check::Finding> PackageOptionProblem(const PackageOptions& o, const fs::path& product, const fs::path& medium,
                                                   std::string_view setupProgram) {
  // Stops at the first problem found. The dereferences rely on PackageOptionsComplete having
  // returned true with `wanted` set.
  if (!IdParts(*o.id)) return Problem("package-bad-id", {*o.id});
  // The installer's address must be https; plain http is accepted only for the product's own
  // address in PlanPackage.
  if (!Address(*o.url, false)) return Problem("package-bad-url", {*o.url});
  const std::string license = o.license.value_or(kDefaultLicense);
  if (!LengthWithin(license, 3, 512)) return Problem("package-bad-license", {license});
  if (!LengthWithin(*o.description, 3, 256)) return Problem("package-bad-description", {*o.description});

  const fs::path folder = check::PathOf(o.folder);
  // An empty name is settled as "not a folder" before it can reach JudgeOutput as an empty path.
  switch (o.folder.empty() ? OutputUse::NotFolder : JudgeOutput(product, folder)) {
    case OutputUse::Fresh:
    case OutputUse::Empty: break;
    case OutputUse::NotEmpty: return Problem("package-folder-not-empty", {o.folder});
    case OutputUse::NotFolder: return Problem("package-folder-not-folder", {o.folder});
    case OutputUse::IsProduct:
    case OutputUse::InsideProduct:
    case OutputUse::HoldsProduct: return Problem("package-folder-product", {o.folder});
  }
  // The same judgement with the medium in the product's place. The zip is made from the medium's
  // folder, so a package written inside it would mix with what is being packed. The other states
  // were dealt with by the first call.
  const OutputUse beside = JudgeOutput(medium, folder);
  if (beside == OutputUse::IsProduct || beside == OutputUse::InsideProduct || beside == OutputUse::HoldsProduct)
    return Problem("package-folder-medium", {o.folder});

  // The head of the program is enough to tell its machine; substr simply gives less when the
  // program is shorter.
  const std::uint16_t machine = check::PeMachine(setupProgram.substr(0, check::kPeHeadBytes));
  if (Architecture(machine).empty()) return Problem("package-setup-machine", {});
  return std::nullopt;
}

// ---- the script -------------------------------------------------------------------------

Package PlanPackage(const PackageOptions& o, const Plan& plan, std::string_view setupProgram,
                    std::vector<check::Finding>& problems, std::vector<check::Finding>& warnings) {
  using namespace script;
  Package p;
  p.id = *o.id;
  p.idParts = IdParts(p.id).value_or(std::vector<std::string>{});
  p.installerUrl = *o.url;
  p.license = o.license.value_or(kDefaultLicense);
  p.description = *o.description;
  p.architecture = Architecture(check::PeMachine(setupProgram.substr(0, check::kPeHeadBytes)));

  // One reading of the script serves the values, the line numbers and the checker, so all three
  // speak of the same text.
  std::string bytes;
  tol::ReadWholeFile(plan.product.scriptPath, bytes);
  const tol::ProfileSnapshot snapshot(bytes);
  const tol::ProfileScan scan = tol::ScanProfile(bytes);
  // The line of a key as setup reads it; else of the section's header; else 0.
  auto lineOf = [&scan](const char* section, const char* key) {
    int header = 0;
    for (const auto& line : scan.lines) {
      if (!line.read || !tol::EqualsNoCase(line.section, section)) continue;
      if (line.kind == tol::ProfileLine::Kind::Key && tol::EqualsNoCase(line.name, key)) return line.number;
      if (line.kind == tol::ProfileLine::Kind::Section && header == 0) header = line.number;
    }
    return header;
  };

  p.version = snapshot.Value(kProduct, kVersion, "");
  // A missing key and an empty value look alike here, as the default is empty too. Unlike the
  // options, problems of the script are gathered, so that one run tells of several.
  if (p.version.empty()) {
    problems.push_back(Problem("package-no-version", {}, lineOf(kProduct, kVersion)));
  } else if (!ValidVersion(p.version)) {
    problems.push_back(Problem("package-bad-version", {p.version}, lineOf(kProduct, kVersion)));
  }
  p.publisher = snapshot.Value(kProduct, kPublisher, "");
  if (p.publisher.empty()) {
    problems.push_back(Problem("package-no-publisher", {}, lineOf(kProduct, kPublisher)));
  } else if (!LengthWithin(p.publisher, 2, 256)) {
    problems.push_back(Problem("package-bad-publisher", {p.publisher}, lineOf(kProduct, kPublisher)));
  }
  p.url = snapshot.Value(kProduct, kUrl, "");
  // This address is optional: a wrong one costs a warning and is cleared, so that the rest of the
  // package can be made without it.
  if (!p.url.empty() && !Address(p.url, true)) {
    warnings.push_back({check::Severity::Warning, lineOf(kProduct, kUrl), "package-url-left-out", {p.url}});
    p.url.clear();
  }
  p.platform64 = tol::PlatformView(snapshot.Value(kProduct, kPlatform, "")) == tol::RegistryView::Bits64;

  // The entry's key name, as the checker reads it: one that it rejects names no package.
  const check::CheckResult checked = check::CheckScript(bytes, plan.product.folder);
  p.name = checked.summary.uninstallKeyName;
  // Of the checker's findings only this one matters here. Its first two arguments are used without
  // a test of their number, so a bad-entry-key finding must carry at least two.
  for (const auto& f : checked.findings)
    if (f.code == "bad-entry-key") problems.push_back(Problem("package-entry-key", {f.args[0], f.args[1]}, f.line));
  // Judged only while the caller's list is still empty, so a key refused just above is not
  // reported a second time for its length.
  if (problems.empty() && !LengthWithin(p.name, 2, 255))
    problems.push_back(Problem("package-entry-key-length", {p.name}, lineOf(kTitle, kUnSetupKey)));
  return p;
}

// The id "Abc.Tool" with version "1.2" gives "Abc.Tool-1.2.zip". IdParts and ValidVersion have
// kept out characters that a Windows file name cannot hold.
std::string ZipName(const Package& p) { return p.id + "-" + p.version + ".zip"; }

std::string ManifestFolder(const Package& p) {
  // Takes the first character whole, however many bytes it has; only an ASCII capital is made
  // small. "Abc.Tool" with version "1.2" gives "manifests/a/Abc/Tool/1.2".
  std::string letter = p.id.substr(0, tol::Utf8CharLength(p.id, 0));
  if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') letter[0] = static_cast<char>(letter[0] - 'A' + 'a');
  std::string folder = "manifests/" + letter;
  for (const auto& part : p.idParts) folder += "/" + part;
  return folder + "/" + p.version;
}

// ---- writing ----------------------------------------------------------------------------

namespace {

const char* ZipFailureCode(ZipResult::Failure failure) {
  switch (failure) {
    case ZipResult::Failure::Read: return "package-zip-read";
    case ZipResult::Failure::Write: return "package-zip-write";
    case ZipResult::Failure::Link: return "package-zip-link";
    case ZipResult::Failure::Name: return "package-zip-name";
    case ZipResult::Failure::TooLarge: return "package-zip-too-large";
    case ZipResult::Failure::None: break;
  }
  return "";
}

// The package folder, absolute and without a final separator.
fs::path Normal(const fs::path& folder) {
  std::error_code ec;
  fs::path path = fs::absolute(folder, ec).lexically_normal();
  // After a final separator the filename is empty: "out/pkg/" becomes "out/pkg", so that
  // WritePackage gets a real name and the true parent. A root has no relative path and stays as it
  // is.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

PackageResult WritePackage(const Package& p, const fs::path& medium, const fs::path& folder) {
  PackageResult result;
  const fs::path target = Normal(folder);
  const fs::path parent = target.parent_path();
  std::error_code ec;
  // The folders above that do not exist yet go again on a failure, with all below them.
  fs::path madeAbove;
  // Climbs until a folder exists and ends with the topmost missing one: for a/b/c/pkg where only a
  // exists, that is a/b. The break stops at a root, which is its own parent.
  for (fs::path up = parent; !up.empty() && !fs::exists(up, ec); up = up.parent_path()) {
    madeAbove = up;
    if (up == up.parent_path()) break;
  }
  // An error is not looked at here; it shows when no working folder can be made below.
  fs::create_directories(parent, ec);
  // The package is made under a name of its own beside the folder, and renamed at the end.
  fs::path partial;
  // create_directory returns false for a folder that already exists, so one left by another run is
  // not reused but the next number tried: ".pkg.partial-0", then ".pkg.partial-1". Lying beside
  // the target, it can be renamed without copying.
  for (int n = 0; n < 1000 && partial.empty(); ++n) {
    const fs::path candidate = parent / ("." + check::Utf8Path(target.filename()) + ".partial-" + std::to_string(n));
    if (fs::create_directory(candidate, ec)) partial = candidate;
  }
  // Reads `partial` and `madeAbove` as they are at the time of the call, so it serves each later
  // step. `files` and `sha256` keep what was filled in before, so the caller has to look at
  // `failure` first.
  auto fail = [&](PackageResult::Failure failure, std::string path) {
    result.failure = failure;
    // A file of the package is named where it would have been.
    const std::string made = partial.empty() ? "" : check::Utf8Path(partial);
    if (!made.empty() && path.starts_with(made)) path = check::Utf8Path(target) + path.substr(made.size());
    result.path = std::move(path);
    std::error_code ignored;
    if (!partial.empty()) fs::remove_all(partial, ignored);
    if (!madeAbove.empty()) fs::remove_all(madeAbove, ignored);
    return result;
  };
  if (partial.empty()) return fail(PackageResult::Failure::Write, check::Utf8Path(parent));

  const std::string zipName = ZipName(p);
  // The zip comes before the texts, because its hash goes into the .sha256 file and the installer
  // manifest.
  const ZipResult zip = ZipFolder(medium, partial / check::PathOf(zipName));
  if (zip.failure != ZipResult::Failure::None) {
    result.zipFailure = ZipFailureCode(zip.failure);
    return fail(PackageResult::Failure::Zip, zip.path);
  }
  result.sha256 = zip.sha256;
  result.files.push_back(zipName);

  const std::string manifests = ManifestFolder(p);
  // Names are relative to the package and are listed in `files` as they stand. The .sha256 line
  // has the form that sha256sum reads: hash, two blanks, file name.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {zipName + ".sha256", zip.sha256 + "  " + zipName + "\n"},
      {manifests + "/" + p.id + ".yaml", WingetVersionManifest(p)},
      {manifests + "/" + p.id + ".locale." + kLocale + ".yaml", WingetLocaleManifest(p)},
      {manifests + "/" + p.id + ".installer.yaml", WingetInstallerManifest(p, zip.sha256)},
      {kIntuneFile, IntuneApp(p)},
  };
  // The manifests share one folder, so a single call prepares the place for them all; a failure
  // shows in the write that follows.
  fs::create_directories(partial / check::PathOf(manifests), ec);
  for (const auto& [name, text] : texts) {
    const fs::path path = partial / check::PathOf(name);
    if (!tol::ReplaceFileContent(check::Utf8Path(path), text)) return fail(PackageResult::Failure::Write, check::Utf8Path(path));
    result.files.push_back(name);
  }

  // An empty folder of the name gives way to the package; should the rename fail, it is
  // made again as it was.
  const bool existed = fs::exists(target, ec);
  // For a folder, remove succeeds only when it is empty, so files that arrived there in the
  // meantime stop the run instead of being lost.
  if (existed && !fs::remove(target, ec)) return fail(PackageResult::Failure::Place, check::Utf8Path(target));
  fs::rename(partial, target, ec);
  if (ec) {
    // Has to come before the return, as `fail` clears away only the working folder and the new
    // folders above.
    if (existed) fs::create_directory(target, ec);
    return fail(PackageResult::Failure::Place, check::Utf8Path(target));
  }
  return result;
}

}  // namespace medium
