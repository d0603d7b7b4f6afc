// Which setup program goes on a medium when the command line names none.
#pragma once

#include <filesystem>
#include <vector>

namespace medium {

// The places to look, in this order, for setupmedium in `programFolder`: the setup.exe
// beside it (as the tools are handed to publishers), and, for a tool in a build folder
// (<build>/tools/medium, beside the build's CMakeCache.txt), the setup.exe of that build
// (<build>/setup/setup.exe: a Windows build makes both) and then the one of the release
// build beside it (build/win64-release/setup/setup.exe: the program that media carry,
// for the tools of a native build).
std::vector<std::filesystem::path> SetupProgramPlaces(const std::filesystem::path& programFolder);

}  // namespace medium
