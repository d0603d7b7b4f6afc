// setupmedium: puts a distribution medium together from a product folder and checks it.
// Usage: setupmedium [--lang ja|en] [--setup <SETUP.EXE>] [--force] [--strict] <product folder> <output folder>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "setup/script/fileio.h"
#include "tools/check/check.h"
#include "tools/check/medium.h"
#include "tools/check/output.h"
#include "tools/check/report.h"
#include "tools/medium/messages.h"
#include "tools/medium/plan.h"
#include "tools/medium/program_folder.h"
#include "tools/medium/setup_program.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  check::WriteErr("setupmedium: " + message + "\n");
  return 2;
}

int Run(const std::vector<std::string>& args) {
  check::Lang lang = check::Lang::Ja;
  bool help = false, bad = false, force = false, setupGiven = false, strict = false;
  std::string setup;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--setup" && i + 1 < args.size()) {
      setup = args[++i];
      setupGiven = true;
    } else if (a.starts_with("--setup=")) {
      setup = a.substr(8);
      setupGiven = true;
    } else if (check::ReadLangOption(args, i, lang, bad)) {
      // the language is taken
    } else if (a.starts_with("-") && a != "-") {
      bad = true;
    } else {
      paths.push_back(a);
    }
  }
  if (help) {
    check::WriteOut(medium::UsageText(lang));
    return 0;
  }
  if (bad || paths.size() != 2 || (setupGiven && setup.empty())) {
    check::WriteErr(medium::UsageText(lang));
    return 2;
  }

  medium::Plan plan = medium::PlanMedium(paths[0]);
  if (plan.product.fatal != check::Fatal::None) return Fail(check::FatalMessage(plan.product.fatal, plan.product, lang));

  const fs::path output = check::PathOf(paths[1]);
  const medium::OutputUse use = medium::JudgeOutput(check::PathOf(plan.product.folder), output);
  if (use != medium::OutputUse::Fresh && use != medium::OutputUse::Empty && !(use == medium::OutputUse::NotEmpty && force))
    return Fail(medium::OutputMessage(use, paths[1], lang));

  // The setup program is read before --force empties the output, which may hold it.
  // Without --setup, the first of the places of the tool's own build that holds one.
  std::vector<fs::path> places{check::PathOf(setup)};
  if (!setupGiven) places = medium::SetupProgramPlaces(medium::ProgramFolder());
  std::string setupProgram, setupPath;
  std::vector<std::string> tried;
  for (const auto& place : places) {
    tried.push_back(check::Utf8Path(place));
    if (tol::ReadWholeFile(tried.back(), setupProgram)) {
      setupPath = tried.back();
      break;
    }
  }
  if (setupPath.empty()) return Fail(medium::NoSetupProgram(tried, setupGiven, lang));

  if (!plan.problems.empty()) {
    check::WriteOut(medium::RenderProblems(plan, lang));
    return 1;
  }

  std::error_code ec;
  if (use == medium::OutputUse::NotEmpty && !medium::EmptyFolder(output)) return Fail(medium::CannotPrepare(paths[1], lang));
  fs::create_directories(output, ec);
  if (ec) return Fail(medium::CannotPrepare(paths[1], lang));
  medium::WriteResult written = medium::WriteMedium(plan, setupProgram, output);
  if (!written.ok) return Fail(medium::WriteFailure(written, lang));

  check::CheckResult result = check::CheckMedium(paths[1]);
  // The links left off the medium are warnings of the product folder: --strict counts them.
  const bool linksFail = strict && !plan.links.empty() && result.fatal == check::Fatal::None;
  const std::string text = medium::RenderWritten(written, result.folder, setupPath, lang) +
                           medium::RenderLinks(plan, lang) + check::RenderText(result, lang, strict);
  if (result.fatal != check::Fatal::None) {
    check::WriteErr(text);
  } else {
    check::WriteOut(text);
  }
  return linksFail ? 1 : check::ExitCodeOf(result, strict);
}

}  // namespace

#ifdef _WIN32
// On Windows the arguments come in UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(check::Utf8Path(fs::path(argv[i])));
  return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
