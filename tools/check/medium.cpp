/*
 * Resolves a path written the Windows way to a real path below the medium's folder, whatever the
 * host's own rules on letter case. FindFile and FindFolder both hand the path to Find, which walks
 * it part by part and lets FindEntry match each part, and then test what kind of entry came back.
 */
#include "tools/check/medium.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "setup/script/mapstring.h"

namespace check {
namespace fs = std::filesystem;

namespace {

// The entry of a folder whose name equals `name` without regard to case; an exact match
// wins over others.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  fs::path exact = folder / PathOf(name);
  if (fs::exists(exact, ec)) return exact;
  // A folder that cannot be read sets ec, which ends the loop; the name then counts as not found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (tol::EqualsNoCase(Utf8Path(it->path().filename()), name)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Path(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::optional<fs::path> MediumFolder::FindFile(std::string_view relative) const {
  auto at = Find(relative);
  std::error_code ec;
  if (!at || !fs::is_regular_file(*at, ec)) return std::nullopt;
  return at;
}

std::optional<fs::path> MediumFolder::FindFolder(std::string_view relative) const {
  auto at = Find(relative);
  std::error_code ec;
  if (!at || !fs::is_directory(*at, ec)) return std::nullopt;
  return at;
}

std::optional<fs::path> MediumFolder::Find(std::string_view relative) const {
  fs::path at = folder_;
  std::size_t pos = 0;
  while (pos <= relative.size()) {
    std::size_t cut = relative.find_first_of("\\/", pos);
    if (cut == std::string_view::npos) cut = relative.size();
    std::string_view part = relative.substr(pos, cut - pos);
    // After the last part this lies past the end and stops the loop: for "a\b" pos goes 0, 2, 4.
    pos = cut + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    auto entry = FindEntry(at, part);
    if (!entry) return std::nullopt;
    at = *entry;
  }
  return at;
}

std::string MediumFolder::Head(const fs::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // A file shorter than `count` fails the read, and gcount tells how many bytes did arrive; the
  // rest of the buffer is only padding.
  bytes.resize(in ? count : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

}  // namespace check
