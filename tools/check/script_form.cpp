/*
 * Holds the sections, keys and tokens of a script as static tables and judges names against them.
 * A caller finds a section with FindSection and hands it to ClassifyKey, which sorts a key name
 * into known, out of range, written with leading zeros, or unknown. For an unknown key it turns to
 * Suggest, which ranks the section's key names by edit distance. The tables are built on first use
 * and are const, so pointers and references into them stay valid while the program runs.
 */
#include "tools/check/script_form.h"

#include <algorithm>
#include <string>

#include "setup/script/mapstring.h"
#include "setup/script/script_keys.h"

namespace check {
using namespace script;

namespace {

std::string Upper(std::string_view text) { return tol::MapString(text, tol::kMapUpperCase); }

// Edit distance of two names, letter case ignored.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::string x = Upper(a), y = Upper(b);
  // One row of the edit table is enough: row[j] holds the distance from the part of x read so far
  // to the first j bytes of y, at the start j insertions.
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      // The old row[j] is saved before it is overwritten, because the next column needs it as its
      // diagonal.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const std::vector<SectionForm>& Sections() {
  static const std::vector<SectionForm> sections = {
      {kTitle, {{kSetup, 0}, {kUnSetup, 0}, {kUnSetupKey, 0}}},
      {kReadme, {{kFile, 0}, {kReadmeTitle, 0}}},
      {kDefaultFolder, {{kFolder, 0}}},
      {kTopMessage, {{kMessage, kTopMessageLines}}},
      {kMakeFolder, {{kFolder, kNoLast}}},
      {kCopyFile, {{kFile, kNoLast}}},
      {kCopyFolder, {{kFolder, kNoLast}}},
      {kShortCut, {{kMake, kNoLast}, {kName, kNoLast}}},
      {kRegistry, {{kKey, kNoLast}, {kName, kNoLast}, {kValue, kNoLast}}},
      {kDeleteRegistry, {{kKey, kNoLast}}},
      {kExecuteFile, {{kFile, 0}}},
      {kProduct, {{kPlatform, 0}, {kVersion, 0}, {kPublisher, 0}, {kUrl, 0}, {kIcon, 0}}},
  };
  return sections;
}

const SectionForm* FindSection(std::string_view name) {
  for (const auto& s : Sections())
    if (tol::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

// The closest of the candidates, when it is close enough to be a slip of the pen.
std::string Suggest(std::string_view name, const std::vector<std::string>& candidates) {
  std::string best;
  // Starting at 3 lets at most two edits through, and the test below asks for three bytes of the
  // candidate per edit. FOLDR for FOLDER is 1 edit and 3 <= 6, so it passes; SETPU for SETUP is 2
  // edits and 6 > 5, so it does not. On a tie the earlier candidate stays.
  std::size_t bestDistance = 3;
  for (const auto& c : candidates) {
    std::size_t d = Distance(name, c);
    if (d < bestDistance && d * 3 <= c.size()) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

KeyVerdict ClassifyKey(const SectionForm& section, std::string_view name) {
  for (const auto& k : section.keys) {
    std::string_view base(k.name);
    if (k.last == 0) {
      if (tol::EqualsNoCase(name, base)) return {KeyClass::Known, &k, ""};
      continue;
    }
    // A numbered key written without its number fails here and ends as unknown.
    if (name.size() <= base.size() || !tol::EqualsNoCase(name.substr(0, base.size()), base)) continue;
    std::string_view digits = name.substr(base.size());
    if (!AllDigits(digits)) continue;
    // For a numbered key FILE, FILE007 gets the suggestion FILE7, while FILE00 has no other digit
    // left and gets an empty one.
    if (digits.front() == '0') {
      std::size_t first = digits.find_first_not_of('0');
      std::string read = first == std::string_view::npos ? "" : std::string(k.name) + std::string(digits.substr(first));
      return {KeyClass::LeadingZero, &k, read};
    }
    // Leading zeros are gone by now, so more than three digits means 1000 or above; the length
    // test also keeps std::stoi from overflowing. A last above 999 would need a longer limit here.
    bool inRange = k.last == kNoLast || (digits.size() <= 3 && std::stoi(std::string(digits)) <= k.last);
    return {inRange ? KeyClass::Known : KeyClass::OutOfRange, &k, ""};
  }
  // Unknown: the nearest known key, with the number written after it.
  std::size_t cut = name.size();
  while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
  std::string_view base = name.substr(0, cut), digits = name.substr(cut);
  std::vector<std::string> candidates;
  for (const auto& k : section.keys) candidates.push_back(k.name);
  KeyVerdict verdict;
  std::string near = Suggest(base, candidates);
  if (near.empty()) near = Suggest(name, candidates);
  if (!near.empty()) {
    for (const auto& k : section.keys)
      if (near == k.name && k.last > 0) near += digits.empty() ? "1" : std::string(digits);
    verdict.suggestion = near;
  }
  return verdict;
}

bool IsComment(std::string_view name) { return !name.empty() && (name.front() == ';' || name.front() == '#'); }

const TokenSet& TokensOf(TokenKind kind) {
  static const TokenSet path{kPathTokenLength, {kTokenApp, kTokenPrg, kTokenWin, kTokenSys, kTokenBoo}};
  static const TokenSet folder{kPathTokenLength, {kTokenPrg, kTokenWin, kTokenSys, kTokenBoo}};
  static const TokenSet place{kPlaceTokenLength, {kPlaceDesktop, kPlaceStartMenu, kPlaceStartup, kPlaceSendTo}};
  static const TokenSet root{kRootTokenLength, {kRootCurrentUser, kRootClasses, kRootLocalMachine, kRootUsers}};
  static const TokenSet type{kTypeTokenLength, {kTypeString, kTypeInteger}};
  switch (kind) {
    case TokenKind::Path: return path;
    case TokenKind::DefaultFolder: return folder;
    case TokenKind::Place: return place;
    case TokenKind::Root: return root;
    // Type leaves the switch for the return below it, so that every path returns a set.
    case TokenKind::Type: break;
  }
  return type;
}

std::string TokenList(const TokenSet& set) {
  std::string list;
  for (const char* t : set.tokens) list += (list.empty() ? "" : " ") + std::string(t);
  return list;
}

}  // namespace check
