// The folder of the running program, where setupmedium looks for the setup.exe it ships with.
#pragma once

#include <filesystem>

namespace medium {

// Empty when the system does not tell.
std::filesystem::path ProgramFolder();

}  // namespace medium
