// Links in a medium or product folder: symbolic links, and on Windows every reparse point
// (junctions and mount points too). The tools never follow one.
#pragma once

#include <filesystem>

namespace check {

// Whether the entry is a link; false when it cannot be told (the entry then fails later,
// where it is read).
bool IsLink(const std::filesystem::directory_entry& entry);

}  // namespace check
