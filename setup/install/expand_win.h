// Putting a file of the medium in place, as it is or expanded from the platform's LZ form.
// The new content is written next to the destination under a name of its own, which no
// other process can open, and takes the destination's name in one step.
#pragma once

#include <string>
#include <string_view>

namespace tol {

// The name the file at source had before compression, as the platform's LZ functions tell
// it (from the header's stored character for paths too long for them); the name itself for
// a file that is not compressed. False when the file cannot be read. Writes no file.
bool ExpandedNameOf(std::string_view source, std::string& name);

enum class CopyKind {
  Plain,   // byte for byte, with the source's last-write time and attributes
  Expand,  // through the LZ functions; a file that is not compressed comes out as it is
};

// What happens when another process holds the destination.
enum class WhenInUse {
  Report,    // the destination is left as it is and the result says inUse
  Schedule,  // the new file waits beside it and replaces it at the next restart
};

// Where the source file comes from.
enum class SourceKind {
  Listed,  // a file that the script names: read-only stays read-only
  Tree,    // a file of a folder tree: installed without the medium's read-only mark, and
           // only when it is reached without a link (a link in the medium is not copied)
};

struct CopyResult {
  bool ok = false;          // the destination holds the new content
  bool scheduled = false;   // the new content replaces the destination at the next restart
  bool inUse = false;       // another process held the destination
  bool linkInMedium = false;  // a tree's file is a link in the medium: not copied
  unsigned long error = 0;  // the system's error code of a failure; 0 when it gave none
  std::string reason;       // what failed, when the system gave no code
  std::string waiting;      // a scheduled replacement: the new file that waits beside it
  // The reason for the log: the system's text for the error, else the reason.
  std::string Why() const;
};

// Writes the content of source to a new file in the destination's folder and puts it in
// place of destination in one step. On a failure the destination is left exactly as it was
// and the new file is removed; only a scheduled replacement keeps it, until the restart.
CopyResult ExpandCopy(std::string_view source, std::string_view destination, CopyKind kind, WhenInUse whenInUse,
                      SourceKind from = SourceKind::Listed);

}  // namespace tol
