#include "tools/medium/setup_program.h"

#include <system_error>

#include "tools/check/medium.h"

namespace medium {
namespace fs = std::filesystem;

namespace {

constexpr const char* kReleaseBuild = "win64-release";

// The setup.exe in a folder, found without regard to letter case; the name as the build
// makes it when there is none.
fs::path SetupIn(const fs::path& folder) {
  auto found = check::MediumFolder(folder).FindFile("setup.exe");
  return found ? *found : folder / "setup.exe";
}

}  // namespace

std::vector<fs::path> SetupProgramPlaces(const fs::path& programFolder) {
  std::vector<fs::path> places{SetupIn(programFolder)};
  const fs::path tools = programFolder.parent_path(), build = tools.parent_path();
  std::error_code ec;
  if (programFolder.filename() != "medium" || tools.filename() != "tools" || !fs::is_regular_file(build / "CMakeCache.txt", ec))
    return places;
  places.push_back(SetupIn(build / "setup"));
  if (build.filename() != kReleaseBuild) places.push_back(SetupIn(build.parent_path() / kReleaseBuild / "setup"));
  return places;
}

}  // namespace medium
