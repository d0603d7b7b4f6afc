#include <windows.h>

#include "tools/check/link.h"

namespace check {

// The standard library of this build does not tell links apart on Windows: the entry's
// own attributes do.
bool IsLink(const std::filesystem::directory_entry& entry) {
  const DWORD attributes = GetFileAttributesW(entry.path().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace check
