/*
 * Writes and parses the index and trailer of a medium, a program file with entry data, an index
 * and a trailer after it. The trailer tells where the index lies, and ParseIndex needs the parsed
 * trailer to check that each entry's data falls between the program and the index. MediumEnd reads
 * the PE headers to find where a signature begins, since the medium's own bytes stop there.
 * Digests pass through as 32 raw bytes.
 */
#include "setup/script/medium_pack.h"

#include <algorithm>
#include <cstring>

namespace tol::pack {
namespace {

// Lowest byte first, whatever the machine's order: 0x1234 in 2 bytes becomes 34 12. Higher bytes
// that do not fit are dropped.
void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Does no bounds check: the caller makes sure that at + size lies within bytes.
std::uint64_t Number(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutDigest(std::string& out, const Digest& digest) { out.append(reinterpret_cast<const char*>(digest.data()), 32); }

Digest DigestAt(std::string_view bytes, std::size_t at) {
  Digest digest;
  std::memcpy(digest.data(), bytes.data() + at, 32);
  return digest;
}

// A reader that says when the bytes run out.
struct Cursor {
  // at never passes bytes.size(), so the subtractions below cannot wrap. Once a read fails, ok
  // stays false and later reads give 0 or an empty view, which lets a caller read several fields
  // and test once.
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;
  std::uint64_t Next(int size) {
    if (!ok || bytes.size() - at < static_cast<std::size_t>(size)) {
      ok = false;
      return 0;
    }
    const std::uint64_t value = Number(bytes, at, size);
    at += size;
    return value;
  }
  std::string_view Take(std::size_t size) {
    if (!ok || bytes.size() - at < size) {
      ok = false;
      return {};
    }
    std::string_view part = bytes.substr(at, size);
    at += size;
    return part;
  }
};

}  // namespace

// The mark is a stem of kCarryMarkSize - 1 bytes, stored with one added to each, followed by one
// flag character. The stem must occur exactly once, or the character to change would be ambiguous;
// otherwise the result is false and program stays as it was.
bool SetCarryMark(std::string& program, bool carries) {
  std::string stem;
  for (std::size_t i = 0; i + 1 < kCarryMarkSize; ++i) stem += static_cast<char>(kCarryMarkShifted[i] - 1);
  const std::size_t at = program.find(stem);
  if (at == std::string::npos || program.find(stem, at + 1) != std::string::npos ||
      program.size() - at < kCarryMarkSize)
    return false;
  program[at + stem.size()] = carries ? '1' : '0';
  return true;
}

// Accepts relative paths only: a leading, doubled or final "\" yields an empty name and is
// refused, and "C:\x" fails on its colon. The length limit also keeps the size within the index's
// 2-byte field.
bool ValidMediumPath(std::string_view path) {
  if (path.empty() || path.size() > 32767) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
      if (c < 0x20) return false;
      switch (c) {
        case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
          return false;
        default:
          break;
      }
    }
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// ParseIndex reads these fields in the same order and widths, so both change together.
std::string WriteIndex(const std::vector<Entry>& entries) {
  std::string out(kIndexMark);
  PutNumber(out, entries.size(), 4);
  for (const Entry& e : entries) {
    PutNumber(out, e.path.size(), 2);
    out += e.path;
    PutNumber(out, e.folder ? 1 : 0, 1);
    PutNumber(out, e.offset, 8);
    PutNumber(out, e.size, 8);
    PutNumber(out, e.writeTime, 8);
    PutDigest(out, e.digest);
  }
  return out;
}

// ParseTrailer uses fixed places for these fields: numbers at 0, 8 and 16, the digest at 24, the
// format at 56 and the mark at 64.
std::string WriteTrailer(const Trailer& t) {
  std::string out;
  PutNumber(out, t.programSize, 8);
  PutNumber(out, t.indexOffset, 8);
  PutNumber(out, t.indexSize, 8);
  PutDigest(out, t.indexDigest);
  PutNumber(out, kFormat, 8);
  out += kTrailerMark;
  return out;
}

std::optional<Trailer> ParseTrailer(std::string_view tail) {
  // A signing tool may pad the file to a multiple of eight before its signature.
  std::size_t end = tail.size();
  for (int pad = 0; pad < 8 && end > 0 && tail[end - 1] == '\0'; ++pad) --end;
  if (end < kTrailerSize) return std::nullopt;
  const std::string_view t = tail.substr(end - kTrailerSize, kTrailerSize);
  if (t.substr(64) != kTrailerMark || Number(t, 56, 8) != kFormat) return std::nullopt;
  Trailer trailer;
  trailer.programSize = Number(t, 0, 8);
  trailer.indexOffset = Number(t, 8, 8);
  trailer.indexSize = Number(t, 16, 8);
  trailer.indexDigest = DigestAt(t, 24);
  return trailer;
}

std::optional<std::vector<Entry>> ParseIndex(std::string_view bytes, const Trailer& trailer, std::string& why) {
  Cursor c{bytes};
  if (c.Take(kIndexMark.size()) != kIndexMark) {
    why = "the index has no mark";
    return std::nullopt;
  }
  const std::uint64_t count = c.Next(4);
  std::vector<Entry> entries;
  // No more entries than the smallest entry fits in the bytes: a count cannot ask for more.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() / (2 + 1 + 8 + 8 + 8 + 32))));
  for (std::uint64_t i = 0; c.ok && i < count; ++i) {
    Entry e;
    e.path = std::string(c.Take(c.Next(2)));
    e.folder = c.Next(1) != 0;
    e.offset = c.Next(8);
    e.size = c.Next(8);
    e.writeTime = c.Next(8);
    const std::string_view digest = c.Take(32);
    if (!c.ok) break;
    std::memcpy(e.digest.data(), digest.data(), 32);
    if (!(e.path == kProgramEntry || ValidMediumPath(e.path))) {
      why = "the index names a path that a medium cannot hold: " + e.path;
      return std::nullopt;
    }
    // Compares by subtraction because offset + size could overflow. With programSize 1000 and
    // indexOffset 5000, an entry at 4000 may hold up to 1000 bytes.
    if (e.offset < trailer.programSize || e.offset > trailer.indexOffset || e.size > trailer.indexOffset - e.offset) {
      why = "the index places " + e.path + " outside the medium";
      return std::nullopt;
    }
    entries.push_back(std::move(e));
  }
  if (!c.ok || c.at != bytes.size()) {
    why = "the index is cut or has bytes after its end";
    return std::nullopt;
  }
  return entries;
}

// Gives the signature's offset, or fileSize when there is none; nullopt means that head is no
// usable PE header or that the signature would leave the file.
std::optional<std::uint64_t> MediumEnd(std::string_view head, std::uint64_t fileSize) {
  if (head.size() < 0x40 || head.substr(0, 2) != "MZ") return std::nullopt;
  const std::uint64_t pe = Number(head, 0x3C, 4);
  // The 4-byte signature and the 20-byte file header precede the optional header, whose first 2
  // bytes are its magic.
  if (pe + 24 + 2 > head.size() || head.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  const std::uint64_t optional = pe + 24;
  const std::uint64_t magic = Number(head, optional, 2);
  // The fifth data directory (the certificates) holds a file offset and a size.
  const std::uint64_t directories = optional + (magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0);
  if (directories == optional) return std::nullopt;
  // The directory count stands just before the directories. For a 64-bit header with pe at 128,
  // optional is 152, directories 264, the count at 260 and the certificate entry at 296.
  const std::uint64_t count = directories >= 4 && directories - 4 + 4 <= head.size() ? Number(head, directories - 4, 4) : 0;
  const std::uint64_t security = directories + 4 * 8;
  if (count < 5 || security + 8 > head.size()) return fileSize;
  const std::uint64_t offset = Number(head, security, 4);
  const std::uint64_t size = Number(head, security + 4, 4);
  if (offset == 0 || size == 0) return fileSize;
  if (offset > fileSize || size > fileSize - offset) return std::nullopt;
  return offset;
}

}  // namespace tol::pack
