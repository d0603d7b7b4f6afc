// A medium carried inside the program's own file (one executable that holds the script and
// every file), read in place through the handle that the program holds on its file from the
// start, so that nobody can change it while the program runs. Only the script and the
// read-me pass through a folder: one made for the run that only administrators can write,
// removed at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup/script/medium_pack.h"

namespace tol {

class CarriedMedium {
 public:
  // The medium of the running program's file, read once (its trailer and index only); null
  // when the file carries none or a damaged one (Fault() tells which).
  static const CarriedMedium* Get();
  // Why the program's file carries a medium that cannot be used (cut, its index changed);
  // "" when it carries a sound one or none.
  static const std::string& Fault();

  // The folder that stands for the medium ("<folder>\"): the script and the read-me lie in
  // it, every other path below it is read from the program's file. Made by Open.
  const std::string& Root() const { return root_; }
  // Makes the folder of the run and puts the script and the read-me that it names in it,
  // checked against their digests. "" when done, else why not.
  std::string Open(const std::string& temporaryParent) const;

  // The entry for a path below Root() (letter case aside); null when there is none.
  const pack::Entry* Find(std::string_view path) const;
  // Whether the path lies below Root(): such paths are never read from the disk.
  bool Covers(std::string_view path) const;
  // The entries directly in a folder below Root() (the path ending with "\").
  std::vector<const pack::Entry*> Children(std::string_view folderPath) const;
  // Reads an entry piece by piece into sink (false from sink stops), checking its digest
  // when asked. "" when all came (and matched), else why not.
  std::string Stream(const pack::Entry& entry, bool check, const std::function<bool(std::string_view)>& sink) const;
  std::string Read(const pack::Entry& entry, std::string& bytes) const;
  // Reads every entry and checks it against its digest; "" when all are whole.
  std::string CheckAll() const;
  // The program alone, as installed for the uninstaller: the publisher's signed copy when
  // the medium holds one, else the program's bytes before the medium.
  std::string ProgramBytes(std::string& bytes) const;

  ~CarriedMedium();

 private:
  CarriedMedium() = default;
  std::string RelativePath(std::string_view path) const;
  void Index() const;
  void* file_ = nullptr;
  pack::Trailer trailer_;
  std::vector<pack::Entry> entries_;
  // Each entry by the hash of its upper-cased path, and by that of its folder, sorted:
  // made at the first look-up, 16 bytes an entry, no copy of any path.
  struct Slot {
    std::uint64_t hash;
    std::size_t entry;
    bool operator<(const Slot& other) const { return hash != other.hash ? hash < other.hash : entry < other.entry; }
  };
  mutable std::vector<Slot> byPath_;
  mutable std::vector<Slot> byFolder_;
  mutable std::string root_;
  mutable void* rootHandle_ = nullptr;
  mutable std::vector<std::string> written_;  // files and folders in the order of their making
};

}  // namespace tol
