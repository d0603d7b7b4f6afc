// setupmedium: puts a distribution medium together from a product folder and checks it.
// Usage: setupmedium [--lang ja|en] [--setup <SETUP.EXE>] [--force] [--strict]
//          [--package <folder> --id <Publisher.Package> --url <https address> [--license <text>] --description <text>]
//          <product folder> <output folder>
//        setupmedium [--lang ja|en] [--setup <SETUP.EXE>] --single-file <file.exe> [--sign "<command>"] <folder>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "setup/script/fileio.h"
#include "tools/check/check.h"
#include "tools/check/medium.h"
#include "tools/check/output.h"
#include "tools/check/report.h"
#include "tools/medium/messages.h"
#include "tools/medium/package.h"
#include "tools/medium/package_messages.h"
#include "tools/medium/plan.h"
#include "tools/medium/program_folder.h"
#include "tools/medium/setup_program.h"
#include "tools/medium/single_file.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  check::WriteErr("setupmedium: " + message + "\n");
  return 2;
}

// Reads the setup program given, or without --setup the first of the places of the tool's
// own build that holds one; `tried` lists where it looked. The path read, "" when none.
std::string ReadSetupProgram(const std::string& setup, bool given, std::string& program, std::vector<std::string>& tried) {
  std::vector<fs::path> places{check::PathOf(setup)};
  if (!given) places = medium::SetupProgramPlaces(medium::ProgramFolder());
  for (const auto& place : places) {
    tried.push_back(check::Utf8Path(place));
    if (tol::ReadWholeFile(tried.back(), program)) return tried.back();
  }
  return {};
}

// One executable from a product folder or a finished medium folder (one with its
// SETUP.EXE): the medium is made in a folder of its own first, then checked and carried.
int MakeSingleFile(const std::string& source, const std::string& outputName, const std::string& sign,
                   const std::string& setupGiven, check::Lang lang) {
  const bool ja = lang == check::Lang::Ja;
  const fs::path from = check::PathOf(source);
  const fs::path output = check::PathOf(outputName);
  std::error_code ec;
  const bool finished = check::MediumFolder(from).FindFile("setup.exe").has_value() && setupGiven.empty();
  const fs::path work = fs::temp_directory_path(ec) / ("setupmedium-" + std::to_string(std::random_device{}()));
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{work};
  fs::create_directories(work, ec);
  if (ec) return Fail(check::Utf8Path(work) + ": " + ec.message());

  fs::path mediumFolder = from;
  std::string program;
  if (finished) {
    if (!tol::ReadWholeFile(check::Utf8Path(*check::MediumFolder(from).FindFile("setup.exe")), program))
      return Fail(medium::NoSetupProgram({check::Utf8Path(from / "SETUP.EXE")}, true, lang));
  } else {
    medium::Plan plan = medium::PlanMedium(source);
    if (plan.product.fatal != check::Fatal::None) return Fail(check::FatalMessage(plan.product.fatal, plan.product, lang));
    std::vector<std::string> tried;
    if (ReadSetupProgram(setupGiven, !setupGiven.empty(), program, tried).empty())
      return Fail(medium::NoSetupProgram(tried, !setupGiven.empty(), lang));
    if (!plan.problems.empty()) {
      check::WriteOut(medium::RenderProblems(plan, lang));
      return 1;
    }
    mediumFolder = work / "medium";
    fs::create_directories(mediumFolder, ec);
    medium::WriteResult written = medium::WriteMedium(plan, program, mediumFolder);
    if (!written.ok) return Fail(medium::WriteFailure(written, lang));
  }
  check::CheckResult result = check::CheckMedium(check::Utf8Path(mediumFolder));
  if (result.fatal != check::Fatal::None || check::ExitCodeOf(result) != 0) {
    check::WriteErr(check::RenderText(result, lang));
    return check::ExitCodeOf(result) ? check::ExitCodeOf(result) : 1;
  }

  // Signed: the program alone first (what is installed as the uninstaller), then the whole.
  std::optional<std::string> signedProgram;
  std::string error;
  if (!sign.empty()) {
    const fs::path bare = work / "program.exe", signedBare = work / "program-signed.exe";
    std::string bytes;
    std::ofstream(bare, std::ios::binary).write(program.data(), static_cast<std::streamsize>(program.size()));
    if (!medium::RunSigningCommand(sign, bare, signedBare, error) ||
        !tol::ReadWholeFile(check::Utf8Path(signedBare), bytes))
      return Fail(error.empty() ? "the program could not be signed" : error);
    signedProgram = std::move(bytes);
  }
  const fs::path unsignedFile = sign.empty() ? output : work / "single.exe";
  medium::SingleFileResult made = medium::WriteSingleFile(mediumFolder, program, signedProgram, unsignedFile);
  if (!made.ok) return Fail(made.error);
  if (!sign.empty() && !medium::RunSigningCommand(sign, unsignedFile, output, error)) return Fail(error);
  std::string text;
  for (const std::string& link : made.skipped)
    text += (ja ? "警告: リンクは入れません: " : "warning: a link is not carried: ") + link + "\n";
  const std::uintmax_t size = fs::file_size(output, ec);
  const std::uintmax_t overhead = size - made.programBytes - made.mediumBytes;
  text += ja ? "1 つのファイル " + outputName + "（" + std::to_string(size) + " バイト: プログラム " +
                   std::to_string(made.programBytes) + "、媒体のファイル " + std::to_string(made.mediumBytes) +
                   "、索引" + (sign.empty() ? "" : "・署名・署名したプログラム") + " " + std::to_string(overhead) + "）\n"
             : "single file " + outputName + " (" + std::to_string(size) + " bytes: program " +
                   std::to_string(made.programBytes) + ", medium files " + std::to_string(made.mediumBytes) +
                   ", index" + (sign.empty() ? "" : ", signatures and the signed program") + " " +
                   std::to_string(overhead) + ")\n";
  check::WriteOut(text);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  check::Lang lang = check::Lang::Ja;
  bool help = false, bad = false, force = false, setupGiven = false, strict = false;
  std::string setup, singleFile, sign;
  std::vector<std::string> paths;
  medium::PackageOptions package;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--single-file" && i + 1 < args.size()) {
      singleFile = args[++i];
    } else if (a == "--sign" && i + 1 < args.size()) {
      sign = args[++i];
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
    } else if (medium::ReadPackageOption(args, i, package, bad)) {
      // a package option is taken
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
  if (!singleFile.empty() && !bad && paths.size() == 1) return MakeSingleFile(paths[0], singleFile, sign, setup, lang);
  if (bad || paths.size() != 2 || (setupGiven && setup.empty()) || !sign.empty()) {
    check::WriteErr(medium::UsageText(lang));
    return 2;
  }
  if (!medium::PackageOptionsComplete(package)) return Fail(medium::PackageOptionsMissing(lang));

  medium::Plan plan = medium::PlanMedium(paths[0]);
  if (plan.product.fatal != check::Fatal::None) return Fail(check::FatalMessage(plan.product.fatal, plan.product, lang));

  const fs::path output = check::PathOf(paths[1]);
  const medium::OutputUse use = medium::JudgeOutput(check::PathOf(plan.product.folder), output);
  if (use != medium::OutputUse::Fresh && use != medium::OutputUse::Empty && !(use == medium::OutputUse::NotEmpty && force))
    return Fail(medium::OutputMessage(use, paths[1], lang));

  // The setup program is read before --force empties the output, which may hold it.
  // Without --setup, the first of the places of the tool's own build that holds one.
  std::string setupProgram;
  std::vector<std::string> tried;
  const std::string setupPath = ReadSetupProgram(setup, setupGiven, setupProgram, tried);
  if (setupPath.empty()) return Fail(medium::NoSetupProgram(tried, setupGiven, lang));

  // The package's requirements, all checked before the medium is made.
  medium::Package packageFacts;
  std::vector<check::Finding> packageWarnings;
  if (package.wanted) {
    if (auto problem = medium::PackageOptionProblem(package, check::PathOf(plan.product.folder), output, setupProgram))
      return Fail(medium::PackageOptionLine(*problem, lang));
    packageFacts = medium::PlanPackage(package, plan, setupProgram, plan.problems, packageWarnings);
  }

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
  std::string text = medium::RenderWritten(written, result.folder, setupPath, lang) +
                           medium::RenderLinks(plan, lang) + check::RenderText(result, lang, strict);
  if (result.fatal != check::Fatal::None) {
    check::WriteErr(text);
  } else if (package.wanted) {
    // A medium with errors is no package; else the package of the medium just checked.
    for (const auto& warning : packageWarnings) text += "\n" + medium::FindingLine(warning, lang);
    if (check::ExitCodeOf(result) != 0) {
      check::WriteOut(text + "\n" + medium::NoPackageForErrors(lang));
    } else {
      const medium::PackageResult made = medium::WritePackage(packageFacts, output, check::PathOf(package.folder));
      if (made.failure != medium::PackageResult::Failure::None) {
        check::WriteOut(text);
        return Fail(medium::PackageFailure(made, lang));
      }
      check::WriteOut(text + "\n" + medium::RenderPackage(made, package.folder, lang));
    }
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
