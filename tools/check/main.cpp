// setupcheck: checks a distribution medium's SETUP.INI, and the files it names, before
// release. Usage: setupcheck [--lang ja|en] [--json] [--strict] <medium folder, SETUP.INI or single-file SETUP.EXE>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/check/carried.h"
#include "tools/check/check.h"
#include "tools/check/medium.h"
#include "tools/check/output.h"
#include "tools/check/report.h"

namespace {

namespace fs = std::filesystem;

// Returns 2 for bad usage or a failed unpacking and 0 for help; otherwise the check's result
// decides. The loop starts at 1 because args[0] is the program's name.
int Run(const std::vector<std::string>& args) {
  check::Lang lang = check::Lang::Ja;
  bool json = false, help = false, bad = false, strict = false;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (check::ReadLangOption(args, i, lang, bad)) {
      // the language is taken
    } else if (a.starts_with("-") && a != "-") {
      // A lone "-" is not an option and counts as a path.
      bad = true;
    } else {
      paths.push_back(a);
    }
  }
  // Tested after the whole loop, so a language given after --help still applies, and before `bad`,
  // so help wins over a wrong option.
  if (help) {
    check::WriteOut(check::UsageText(lang));
    return 0;
  }
  if (bad || paths.size() != 1) {
    check::WriteErr(check::UsageText(lang));
    return 2;
  }
  // One executable that carries its medium is checked as the medium inside it.
  std::string target = paths.front();
  const fs::path given = check::PathOf(target);
  std::error_code ec;
  const fs::path unpacked = fs::temp_directory_path(ec) / ("setupcheck-" + std::to_string(std::random_device{}()));
  // Removes the unpacked folder on every return below, after the report is written, since the
  // check may read from it until then. If no folder was made, there is nothing to remove.
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{unpacked};
  // A folder skips this step and is checked directly; create_directories is true only when it made
  // a new folder.
  if (fs::is_regular_file(given, ec) && fs::create_directories(unpacked, ec)) {
    // Three outcomes: no value leaves the target as given, a non-empty text is the reason for
    // stopping, and an empty text switches the target to the unpacked folder.
    if (std::optional<std::string> why = check::UnpackCarried(given, unpacked)) {
      if (!why->empty()) {
        check::WriteErr("setupcheck: " + target + ": " + *why + "\n");
        return 2;
      }
      check::WriteOut((lang == check::Lang::Ja ? "1 つのファイルの中の媒体: " : "the medium inside the single file: ") +
                      target + "\n");
      target = check::Utf8Path(unpacked);
    }
  }
  check::CheckResult result = check::CheckMedium(target);
  // JSON goes to standard output even after a fatal result, with the message on standard error
  // too; the text form of a fatal result goes to standard error alone.
  if (json) {
    check::WriteOut(check::RenderJson(result, lang));
    if (result.fatal != check::Fatal::None)
      check::WriteErr("setupcheck: " + check::FatalMessage(result.fatal, result, lang) + "\n");
  } else if (result.fatal != check::Fatal::None) {
    check::WriteErr(check::RenderText(result, lang));
  } else {
    check::WriteOut(check::RenderText(result, lang, strict));
  }
  return check::ExitCodeOf(result, strict);
}

}  // namespace

#ifdef _WIN32
// On Windows the arguments come in UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    std::u8string s = std::filesystem::path(argv[i]).u8string();
    // Copies the UTF-8 units one by one, because a u8string does not convert to std::string.
    args.emplace_back(s.begin(), s.end());
  }
  return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
