// Expansion of a file compressed with the platform's LZ scheme into the temporary folder.
#pragma once

#include <string>
#include <string_view>

namespace tol {

struct ExpandResult {
  bool ok = false;           // false: the source could not be read or expanded
  std::string file;          // the expanded content: <temp>\EXPAND.BST
  std::string expandedName;  // the name the file had before compression
  std::string Text() const { return file + "," + expandedName; }
};

// Expands Source into <temp>\EXPAND.BST and tells the expanded name. A file that is not
// compressed is copied byte for byte. A file in the temporary folder that carries the
// expanded name is parked as ZZZZZZZZ.ZZZ meanwhile and put back afterwards; when it
// cannot take its name back it stays parked (and the result says the expansion failed).
ExpandResult ExpandCopy(std::string_view Source, std::string_view TempFolder);

}  // namespace tol
