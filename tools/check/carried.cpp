/*
 * Turns a single executable back into a medium folder on disk. Reading goes from the outside in:
 * the head gives the medium's end, the trailer before that end gives the index, and the index
 * gives the files. Until a trailer is parsed, a failed step gives nullopt; after that the answer
 * is a string, empty on success. Entries are written as they are checked, so a failure leaves the
 * earlier ones in the folder.
 */
#include "tools/check/carried.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "setup/script/medium_pack.h"
#include "setup/script/sha256.h"
#include "tools/check/medium.h"

namespace fs = std::filesystem;

namespace check {
namespace {

// A short read sets the stream's fail bit, which would make later reads fail too, hence the clear
// first. A size of 0 succeeds.
bool ReadAt(std::ifstream& in, std::uint64_t offset, std::string& bytes, std::size_t size) {
  bytes.assign(size, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

std::optional<std::string> UnpackCarried(const fs::path& file, const fs::path& folder) {
  namespace pack = tol::pack;
  std::error_code ec;
  const std::uint64_t size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  std::string head, tail, index;
  if (ec || !in || !ReadAt(in, 0, head, static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096))))
    return std::nullopt;
  const std::optional<std::uint64_t> end = pack::MediumEnd(head, size);
  if (!end || *end < pack::kTrailerSize) return std::nullopt;
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(*end, pack::kTrailerSize + 8));
  if (!ReadAt(in, *end - tailSize, tail, tailSize)) return std::nullopt;
  const std::optional<pack::Trailer> t = pack::ParseTrailer(tail);
  if (!t) return std::nullopt;
  // The offset is compared with the end before it is subtracted, so the unsigned difference cannot
  // wrap. With an end of 1000 and an offset of 900, an indexSize of 101 is refused.
  if (t->programSize > t->indexOffset || t->indexOffset > *end || t->indexSize > *end - t->indexOffset ||
      !ReadAt(in, t->indexOffset, index, static_cast<std::size_t>(t->indexSize)) || tol::Sha256Of(index) != t->indexDigest)
    return std::string("the medium's index is cut or does not match its digest");
  std::string why;
  const auto entries = pack::ParseIndex(index, *t, why);
  if (!entries) return why;
  std::string bytes;
  for (const pack::Entry& e : *entries) {
    // "\" between names in the index; "/" is taken on every system.
    std::string relative = e.path == pack::kProgramEntry ? std::string("SETUP.EXE") : e.path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path to = folder / PathOf(relative);
    if (e.folder) {
      fs::create_directories(to, ec);
      continue;
    }
    if (!ReadAt(in, e.offset, bytes, static_cast<std::size_t>(e.size)) || tol::Sha256Of(bytes) != e.digest)
      return e.path + " is cut or does not match its digest";
    fs::create_directories(to.parent_path(), ec);
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The program alone, unless the publisher's signed copy of it came with the medium.
  if (!fs::exists(folder / "SETUP.EXE") && ReadAt(in, 0, bytes, static_cast<std::size_t>(t->programSize))) {
    // The mark changes in these first programSize bytes in memory; the carrying file is only read.
    pack::SetCarryMark(bytes, false);
    std::ofstream(folder / "SETUP.EXE", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return std::string();
}

}  // namespace check
