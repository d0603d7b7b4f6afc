/*
 * Asks the entry for its own symlink status; errors yield false.
 */
#include <system_error>

#include "tools/check/link.h"

namespace check {

bool IsLink(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  return entry.is_symlink(ec);
}

}  // namespace check
