#include "tools/medium/zip.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "setup/script/fileio.h"
#include "setup/script/sha256.h"
#include "setup/script/textcodec.h"
#include "tools/check/medium.h"
#include "setup/script/sha256.h"
#include "tools/medium/digest.h"

namespace medium {
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kVersion = 20;       // 2.0: folders and stored files
constexpr std::uint16_t kUtf8Names = 0x800;  // general purpose flag bit 11
constexpr std::uint32_t kDosFolder = 0x10, kDosArchive = 0x20;
constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
constexpr std::size_t kMostEntries = 0xFFFF;

struct Entry {
  fs::path path;
  std::string name;  // below the folder, "/"-separated; a folder's ends with "/"
  bool folder = false;
  std::uint64_t size = 0;
  std::uint16_t time = 0, date = 0;  // MS-DOS form, local time
  std::uint32_t crc = 0;
  std::uint32_t offset = 0;
};

// The MS-DOS date and time of a file's last change, in local time as zip readers take it;
// clamped to the years the form can hold (1980 to 2107).
void SetDosTime(Entry& e) {
  std::error_code ec;
  const fs::file_time_type changed = fs::last_write_time(e.path, ec);
  std::time_t t = ec ? std::time(nullptr) : std::chrono::system_clock::to_time_t(
                                                std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                                    std::chrono::file_clock::to_sys(changed)));
  const std::tm* local = std::localtime(&t);
  int year = local ? local->tm_year + 1900 : 1980;
  if (!local || year < 1980) {
    e.date = (1 << 5) | 1;  // 1980-01-01 00:00
    return;
  }
  year = std::min(year, 2107);
  e.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
  e.time = static_cast<std::uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
}

// Little-endian fields, appended.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The fields that the local header and the central record share, from "version needed" on.
void PutCommon(std::string& out, const Entry& e) {
  Put16(out, kVersion);
  Put16(out, kUtf8Names);
  Put16(out, 0);  // stored
  Put16(out, e.time);
  Put16(out, e.date);
  Put32(out, e.crc);
  Put32(out, static_cast<std::uint32_t>(e.size));  // compressed size: stored as it is
  Put32(out, static_cast<std::uint32_t>(e.size));
  Put16(out, static_cast<std::uint32_t>(e.name.size()));
  Put16(out, 0);  // no extra field
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = tol::Utf8CharLength(s, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// Everything below the folder, sorted by name; a failure in `result` when an entry cannot
// go into a zip.
std::vector<Entry> Collect(const fs::path& folder, ZipResult& result) {
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    Entry e;
    e.path = it->path();
    std::string name = check::Utf8Path(e.path.lexically_relative(folder));
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code typeError;
    const fs::file_status status = it->symlink_status(typeError);
    if (typeError || fs::is_symlink(status)) {
      result.failure = typeError ? ZipResult::Failure::Read : ZipResult::Failure::Link;
      result.path = check::Utf8Path(e.path);
      return {};
    }
    if (!ValidUtf8(name)) {
      result.failure = ZipResult::Failure::Name;
      result.path = check::Utf8Path(e.path);
      return {};
    }
    e.folder = fs::is_directory(status);
    e.name = e.folder ? name + "/" : name;
    if (!e.folder) e.size = it->file_size(typeError);
    SetDosTime(e);
    entries.push_back(std::move(e));
  }
  if (ec) {
    result.failure = ZipResult::Failure::Read;
    result.path = check::Utf8Path(folder);
    return {};
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// The bytes go to the file and through the digest.
class Sink {
 public:
  explicit Sink(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  bool Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    sha_.Update(bytes);
    written_ += bytes.size();
    return static_cast<bool>(out_);
  }
  bool Close() {
    out_.close();
    return !out_.fail();
  }
  std::uint64_t Written() const { return written_; }
  std::string Digest() { return tol::DigestHex(sha_.Final()); }

 private:
  std::ofstream out_;
  tol::Sha256 sha_;
  std::uint64_t written_ = 0;
};

}  // namespace

ZipResult ZipFolder(const fs::path& folder, const fs::path& zip) {
  ZipResult result;
  std::vector<Entry> entries = Collect(folder, result);
  if (result.failure != ZipResult::Failure::None) return result;
  // The zip form's 32-bit fields, checked before anything is written.
  std::uint64_t local = 0, central = 0;
  for (const auto& e : entries) {
    local += 30 + e.name.size() + e.size;
    central += 46 + e.name.size();
    if (e.size >= kLimit) result.path = check::Utf8Path(e.path);
  }
  if (!result.path.empty() || entries.size() >= kMostEntries || local + central + 22 >= kLimit) {
    result.failure = ZipResult::Failure::TooLarge;
    if (result.path.empty()) result.path = check::Utf8Path(folder);
    return result;
  }

  auto fail = [&](ZipResult::Failure failure, const fs::path& path) {
    result.failure = failure;
    result.path = check::Utf8Path(path);
    std::error_code ec;
    fs::remove(zip, ec);
    return result;
  };
  Sink sink(zip);
  for (auto& e : entries) {
    std::string data;
    if (!e.folder && !tol::ReadWholeFile(check::Utf8Path(e.path), data)) return fail(ZipResult::Failure::Read, e.path);
    e.size = data.size();  // as read, should the file have changed since it was listed
    if (e.size >= kLimit) return fail(ZipResult::Failure::TooLarge, e.path);
    e.crc = Crc32(0, data);
    e.offset = static_cast<std::uint32_t>(sink.Written());
    std::string header;
    Put32(header, 0x04034b50);
    PutCommon(header, e);
    header += e.name;
    if (!sink.Write(header) || !sink.Write(data)) return fail(ZipResult::Failure::Write, zip);
    if (sink.Written() >= kLimit) return fail(ZipResult::Failure::TooLarge, folder);
  }
  const std::uint64_t start = sink.Written();
  std::string directory;
  for (const auto& e : entries) {
    Put32(directory, 0x02014b50);
    Put16(directory, kVersion);  // made by: MS-DOS attributes, 2.0
    PutCommon(directory, e);
    Put16(directory, 0);  // no comment
    Put16(directory, 0);  // disk 0
    Put16(directory, 0);  // internal attributes
    Put32(directory, e.folder ? kDosFolder : kDosArchive);
    Put32(directory, e.offset);
    directory += e.name;
  }
  // The end record: the entries on this one disk, the directory's size and place.
  const std::uint32_t size = static_cast<std::uint32_t>(directory.size());
  Put32(directory, 0x06054b50);
  Put16(directory, 0);
  Put16(directory, 0);
  Put16(directory, static_cast<std::uint32_t>(entries.size()));
  Put16(directory, static_cast<std::uint32_t>(entries.size()));
  Put32(directory, size);
  Put32(directory, static_cast<std::uint32_t>(start));
  Put16(directory, 0);  // no comment
  if (start + directory.size() >= kLimit) return fail(ZipResult::Failure::TooLarge, folder);
  if (!sink.Write(directory) || !sink.Close()) return fail(ZipResult::Failure::Write, zip);
  result.bytes = sink.Written();
  result.entries = entries.size();
  result.sha256 = sink.Digest();
  return result;
}

}  // namespace medium
