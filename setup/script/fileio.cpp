/*
 * Reads and replaces whole files through the standard library, with UTF-8 paths converted by
 * PathFromUtf8. A replacement is written to a temporary file in the target's folder and then
 * renamed over the target, so a failed write leaves the old content in place.
 */
#include "fileio.h"

#include <chrono>
#include <fstream>
#include <system_error>

namespace tol {

// The char8_t string makes the path constructor take the bytes as UTF-8, not as the native narrow
// encoding.
std::filesystem::path PathFromUtf8(std::string_view path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

bool ReadWholeFile(std::string_view path, std::string& bytes) {
  bytes.clear();
  std::error_code ec;
  auto p = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(bytes.data(), size)) {
    bytes.clear();
    return false;
  }
  return true;
}

bool ReplaceFileContent(std::string_view path, std::string_view bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = PathFromUtf8(path);
  fs::file_status status = fs::status(target, ec);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) return false;
    // On POSIX a rename needs rights on the folder only, so a read-only target has to be refused
    // here.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  }

  // A name beside the target that nothing else uses.
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    temp = target;
    temp += ".~" + std::to_string(stamp + attempt) + ".tmp";
    if (!fs::exists(temp, ec)) break;
    if (attempt > 100) return false;
  }

  bool written;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    written = static_cast<bool>(out);
    if (written && !bytes.empty()) written = static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    if (written) written = static_cast<bool>(out.flush());
    out.close();
    // A failing close() sets failbit, so the result is settled only now, before the rename.
    written = written && !out.fail();
  }
  if (written) {
    fs::rename(temp, target, ec);
    if (!ec) return true;
  }
  fs::remove(temp, ec);
  return false;
}

}  // namespace tol
