// Reading and writing one entry of a profile (INI) file: the setup script, the uninstall
// record, the read-me. Texts are UTF-8. A file that starts with a UTF-8 byte-order mark is
// UTF-8, one that starts with a UTF-16LE mark is UTF-16LE, anything else is Shift-JIS.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/script/textcodec.h"

namespace tol {

// Longest value that a read gives back, counted in code units of the file's encoding
// (bytes for Shift-JIS and UTF-8, 16-bit units for UTF-16); a character is never split.
inline constexpr std::size_t kProfileValueLimit = 254;

// The value of KeyName in section SectionName of FileName, or DefaultText when the file,
// the section or the key is missing. Names match without regard to letter case and to
// surrounding blanks; the value comes without surrounding blanks and without one pair of
// surrounding quotes; a key present with an empty value gives "". Only the first section
// of a name is searched, and in it the first key of a name. DefaultText loses trailing
// spaces. A missing or unreadable file reads as empty.
std::string ReadProfile(std::string_view SectionName, std::string_view KeyName,
                        std::string_view DefaultText, std::string_view FileName);

// Sets KeyName in section SectionName of FileName to ValueText: in place when the key
// exists, else at the end of the section, else in a new section at the end of the file.
// The file and the section are created when missing; other lines and the file's encoding
// are kept (a Shift-JIS file that must take a character without a Shift-JIS form becomes
// UTF-8 with a byte-order mark); a new file is Shift-JIS when every character fits, else
// UTF-8 with a byte-order mark. Texts holding a line break or NUL, or a key name holding
// "=", are refused. The file is replaced whole, never left half written. True on success.
bool WriteProfile(std::string_view SectionName, std::string_view KeyName,
                  std::string_view ValueText, std::string_view FileName);

// The same two operations on the bytes of a profile file held in memory.
std::string ProfileValueFromBytes(std::string_view fileBytes, std::string_view SectionName,
                                  std::string_view KeyName, std::string_view DefaultText);
// The file's new bytes, or nullopt when the entry is refused (see WriteProfile).
std::optional<std::string> ProfileBytesWithEntry(std::string_view fileBytes, std::string_view SectionName,
                                                 std::string_view KeyName, std::string_view ValueText);

// Whether a read cuts values and defaults to kProfileValueLimit. The setup script is read
// with the cut, as its readers expect; the uninstall record, which the program writes
// itself, is read whole so that a long path keeps its option.
enum class ProfileCut { AtLimit, None };

// A profile file's bytes parsed once, for readers that ask for many keys of one file.
// With the cut, Value gives what ProfileValueFromBytes gives for the same bytes; without
// it, the same value whole (and the default without trailing spaces, whole). Names are
// looked up in an index, so a file of thousands of keys is read in time that follows its size.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(std::string_view fileBytes, ProfileCut cut = ProfileCut::AtLimit);
  // The same, keeping the bytes given rather than a copy of them (a file in UTF-16 is
  // still held in its own form).
  static ProfileSnapshot Taking(std::string fileBytes, ProfileCut cut = ProfileCut::AtLimit);
  std::string Value(std::string_view SectionName, std::string_view KeyName, std::string_view DefaultText) const;
  // The names of the keys that a read of the section reaches (its first section of the
  // name, each name's first key), in the order of the file, as written.
  std::vector<std::string> Keys(std::string_view SectionName) const;

 private:
  ProfileSnapshot() = default;
  struct Parsed;
  std::shared_ptr<const Parsed> parsed_;
};

// A profile file line by line, as the reader sees it: for tools that report on a file
// with line numbers. `read` marks what a read reaches, by the reader's own rules: the
// first section of a name (lines before any header form the unnamed section, which
// comes first), and in it the first key of a name.
using ProfileEncoding = TextEncoding;

struct ProfileLine {
  enum class Kind { Other, Section, Key };
  Kind kind = Kind::Other;
  int number = 0;                // from 1; lines end at CR, LF or CR LF
  int sectionLine = 0;           // a key's section header, 0 before any header
  std::string section;           // a key's section name; a header's own name
  std::string name;              // a key's name
  bool hasValue = false;         // a key line with "="
  std::string value;             // what a read of the key gives, when it reaches this line
  std::size_t valueUnits = 0;    // the value's length before the cut, in code units
  bool cut = false;              // longer than kProfileValueLimit: the read gives less
  bool read = false;
  bool invalidBytes = false;     // holds bytes that are not valid in the file's encoding
  std::string bytes;             // the line as stored, without its line break
};

struct ProfileScan {
  ProfileEncoding encoding = ProfileEncoding::ShiftJis;
  std::vector<ProfileLine> lines;
};

ProfileScan ScanProfile(std::string_view fileBytes);

}  // namespace tol
