// Writing an entry of a profile: in place, at the end of its section, or in a new section.
#include "profile.h"

#include <limits>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "fileio.h"
#include "mapstring.h"
#include "profile_parse.h"
#include "textcodec.h"

namespace tol {
namespace {

using namespace profile_parse;

// The line break that the document already uses (CRLF for a document without one).
template <class C>
std::basic_string<C> LineBreakOf(const Document<C>& doc) {
  const auto& t = doc.text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') return {C('\n')};
    if (t[i] == '\r') return (i + 1 < t.size() && t[i + 1] == '\n') ? std::basic_string<C>{C('\r'), C('\n')}
                                                                      : std::basic_string<C>{C('\r')};
  }
  return {C('\r'), C('\n')};
}

// Sets the entry in the document; false when a text has no form in its encoding.
template <class C>
bool SetEntry(Document<C>& doc, std::string_view section, std::string_view key, std::string_view value) {
  auto sectionText = doc.FromUtf8(TrimBlanks(section));
  auto keyText = doc.FromUtf8(TrimBlanks(key));
  auto valueText = doc.FromUtf8(value);
  if (!sectionText || !keyText || !valueText) return false;

  auto lines = SplitLines(doc);
  Location loc = Locate(doc, lines, section, key);
  const std::basic_string<C> br = LineBreakOf(doc);
  auto& t = doc.text;
  const C equals[] = {C('=')};

  if (loc.keyLine) {
    const Line& line = lines[*loc.keyLine];
    std::basic_string<C> replacement = t.substr(line.nameBegin, line.nameEnd - line.nameBegin);
    replacement.append(equals, 1);
    replacement += *valueText;
    t.replace(line.begin, line.end - line.begin, replacement);
    return true;
  }

  std::basic_string<C> entry = *keyText;
  entry.append(equals, 1);
  entry += *valueText;
  entry += br;

  if (loc.sectionFound) {
    std::size_t at = 0;
    if (loc.lastContentLine) {
      const Line& last = lines[*loc.lastContentLine];
      at = last.next;
      if (last.next == last.end) entry.insert(0, br);  // the last line of the file had no break
    }
    t.insert(at, entry);
    return true;
  }

  std::basic_string<C> block;
  if (!t.empty() && !IsLineBreak(t.back())) block += br;
  block += C('[');
  block += *sectionText;
  block += C(']');
  block += br;
  block += entry;
  t += block;
  return true;
}

bool HasForbiddenChar(std::string_view s, bool isKey) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0' || (isKey && c == '=')) return true;
  return false;
}

}  // namespace

std::optional<std::string> ProfileBytesWithEntry(std::string_view fileBytes, std::string_view SectionName,
                                                 std::string_view KeyName, std::string_view ValueText) {
  if (HasForbiddenChar(SectionName, false) || HasForbiddenChar(KeyName, true) ||
      HasForbiddenChar(ValueText, false))
    return std::nullopt;
  for (std::string_view s : {SectionName, KeyName, ValueText})
    if (SanitizeUtf8(s) != s) return std::nullopt;

  AnyDocument decoded = Decode(fileBytes);
  if (auto* units = std::get_if<Document<char16_t>>(&decoded)) {
    if (!SetEntry(*units, SectionName, KeyName, ValueText)) return std::nullopt;
    return std::string(kUtf16Mark) + BytesFromUtf16(units->text);
  }
  auto& doc = std::get<Document<char>>(decoded);
  if (doc.encoding == ProfileEncoding::Utf8) {
    if (!SetEntry(doc, SectionName, KeyName, ValueText)) return std::nullopt;
    return std::string(kUtf8Mark) + doc.text;
  }
  if (SetEntry(doc, SectionName, KeyName, ValueText)) return std::move(doc.text);
  // A character without a Shift-JIS form: the file moves to UTF-8, when its present
  // content converts without loss.
  bool clean = true;
  Document<char> utf8{ShiftJisToUtf8(fileBytes, &clean), ProfileEncoding::Utf8};
  if (!clean || !SetEntry(utf8, SectionName, KeyName, ValueText)) return std::nullopt;
  return std::string(kUtf8Mark) + utf8.text;
}

bool WriteProfile(std::string_view SectionName, std::string_view KeyName, std::string_view ValueText,
                  std::string_view FileName) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes) && PathExists(FileName)) return false;
  auto updated = ProfileBytesWithEntry(bytes, SectionName, KeyName, ValueText);
  return updated && ReplaceFileContent(FileName, *updated);
}

}  // namespace tol
