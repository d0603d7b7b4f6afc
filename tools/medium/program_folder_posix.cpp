/*
 * Takes the folder from the target of Linux's /proc/self/exe link; a failed read gives an empty
 * path.
 */
#include <system_error>

#include "tools/medium/program_folder.h"

namespace medium {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace medium
