// Backslash at the edges of a path. Mode counts by its first character only: "T" (top)
// is the start of the path, "B" (bottom) its end; anything else leaves the path as it is.
// Paths are UTF-8, whose multi-byte characters never contain the byte 0x5C.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// Path with a backslash ensured at the chosen end ("" gives "\").
std::string AddEdgeSlash(std::string_view Path, std::string_view Mode);

// Path with one backslash taken from the chosen end, when it has one there.
std::string RemoveEdgeSlash(std::string_view Path, std::string_view Mode);

// The seam rule: exactly one backslash between a folder and a name.
std::string JoinPath(std::string_view Folder, std::string_view Name);

// The one spelling of a path that two paths naming the same place share, by Windows
// rules: "/" read as "\", doubled backslashes made one (the leading "\\" of a UNC path
// stays), "." and ".." resolved without climbing above the root ("C:\", "\\server\share",
// or the start of a relative path), and the trailing dots and blanks of the final name
// dropped ("X.DLL. " is X.DLL). Only "." and ".." themselves step; ".. " or "..." is a name
// like any other, and the names before the final one keep their dots and blanks. Letter
// case is kept, and one final "\" when the path ended with one or its final name was all
// dots and blanks.
std::string CanonicalPath(std::string_view path);

}  // namespace tol
