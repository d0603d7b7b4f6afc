// The form of a medium carried inside the program's own file: the program, then the
// medium's files one after the other, then their index, then a fixed-size trailer that
// ends with a mark. The index names each file and folder (its path in the medium, with
// "\" between names), where its bytes lie in the file, their size, time and SHA-256; the
// trailer holds the index's place and SHA-256. A signature added afterwards follows the
// trailer (its place is in the program's header), so that it covers all of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/script/sha256.h"

namespace tol::pack {

inline constexpr std::string_view kTrailerMark{"TOLMEDIA", 8};
inline constexpr std::string_view kIndexMark{"TOLINDEX", 8};
inline constexpr std::size_t kTrailerSize = 72;  // three numbers, the index's digest, the form, the mark
inline constexpr std::uint64_t kFormat = 1;
// The entry that holds the program alone, signed as the publisher signed it: what is
// installed as the uninstaller. A name that no file of a medium can have.
inline constexpr std::string_view kProgramEntry = ":program";

struct Entry {
  std::string path;  // in the medium, "\" between names; no leading "\"
  bool folder = false;
  std::uint64_t offset = 0;  // in the whole file
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;  // the file's last-write time in 100-ns units since 1601
  Digest digest{};
};

struct Trailer {
  std::uint64_t programSize = 0;  // the program's bytes at the file's start
  std::uint64_t indexOffset = 0;
  std::uint64_t indexSize = 0;
  Digest indexDigest{};
};

std::string WriteIndex(const std::vector<Entry>& entries);
std::string WriteTrailer(const Trailer& trailer);

// The trailer that ends these bytes (the medium's end, zero padding to a multiple of
// eight allowed after it); nullopt when there is none.
std::optional<Trailer> ParseTrailer(std::string_view tail);

// The index; nullopt with the reason when it is malformed: an entry outside
// [programSize, indexOffset), a path that is empty, absolute, has "." or ".." steps, an
// empty name or a character that no file name can hold.
std::optional<std::vector<Entry>> ParseIndex(std::string_view bytes, const Trailer& trailer, std::string& why);

// Where the medium ends in a program file of fileSize bytes whose first bytes (at least
// its headers) are given: where a signature begins, else the file's end. nullopt when
// the bytes are no program the signature's place can be read from.
std::optional<std::uint64_t> MediumEnd(std::string_view head, std::uint64_t fileSize);

// The text in the program whose last character the medium maker turns from "0" to "1" in
// the copy that carries a medium: a copy so marked that has none was cut short.
// Kept here with each character one code higher, so that this text is never taken for it.
inline constexpr std::string_view kCarryMarkShifted = "UPMMJL.DBSSJFT.NFEJVN>1";
inline constexpr std::size_t kCarryMarkSize = kCarryMarkShifted.size();
// Turns the mark of a program's bytes on or off; false when the bytes hold no single mark.
bool SetCarryMark(std::string& program, bool carries);

// Whether the path is one a medium may hold.
bool ValidMediumPath(std::string_view path);

}  // namespace tol::pack
