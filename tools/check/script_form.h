// What a script may hold: its sections and keys with their numbered ranges, and the
// tokens of each kind; with the nearest known name for a name that is none of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// The `last` of a numbered key that has no highest number: a list of entries.
inline constexpr int kNoLast = -1;

struct KeyForm {
  const char* name;
  int last;  // the highest number of a numbered key, or kNoLast; 0 for a plain key
};

struct SectionForm {
  const char* name;
  std::vector<KeyForm> keys;
};

// Every section that setup reads, with its keys.
const std::vector<SectionForm>& Sections();
// The section of that name (letter case ignored), or nullptr.
const SectionForm* FindSection(std::string_view name);

// The closest of the candidates, when it is close enough to be a slip of the pen; "" else.
std::string Suggest(std::string_view name, const std::vector<std::string>& candidates);

// OutOfRange: past the highest number; LeadingZero: a number written with leading zeros,
// which no read reaches.
enum class KeyClass { Known, OutOfRange, LeadingZero, Unknown };

struct KeyVerdict {
  KeyClass kind = KeyClass::Unknown;
  const KeyForm* form = nullptr;
  std::string suggestion;  // for an unknown key: the nearest known one, with its number;
                           // for leading zeros: the key as it is read
};

KeyVerdict ClassifyKey(const SectionForm& section, std::string_view name);

// A key name that a publisher meant as a comment (";" or "#" first).
bool IsComment(std::string_view name);

enum class TokenKind { Path, DefaultFolder, Place, Root, Type };

struct TokenSet {
  std::size_t length;
  std::vector<const char*> tokens;
};

const TokenSet& TokensOf(TokenKind kind);
// The tokens of the set, separated by blanks, for messages.
std::string TokenList(const TokenSet& set);

}  // namespace check
