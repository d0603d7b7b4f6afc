// The profile reader's own parsing, shared by the files that read, write and scan
// profiles: the document in its code units, its lines, where a section and a key stand,
// and the values as a read gives them. Internal to setup/script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "profile.h"
#include "textcodec.h"

namespace tol::profile_parse {

// A profile file's text in its own code units: char for Shift-JIS and UTF-8, char16_t
// for UTF-16LE. Every character that has a meaning in a profile is ASCII, and no ASCII
// unit ever stands inside a multi-unit character that the stepper keeps together.
template <class C>
struct Document {
  std::basic_string<C> text;
  ProfileEncoding encoding;

  std::size_t CharLength(std::size_t pos) const {
    if constexpr (sizeof(C) == 1) {
      if (encoding == ProfileEncoding::ShiftJis) return ShiftJisCharLength(text, pos);
      std::size_t n = Utf8CharLength(text, pos);
      return n == 0 ? 1 : n;
    } else {
      char16_t u = text[pos];
      return (u >= 0xD800 && u <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
              text[pos + 1] <= 0xDFFF)
                 ? 2
                 : 1;
    }
  }

  std::string ToUtf8(std::size_t begin, std::size_t end) const {
    auto part = std::basic_string_view<C>(text).substr(begin, end - begin);
    if constexpr (sizeof(C) == 1) {
      return encoding == ProfileEncoding::ShiftJis ? ShiftJisToUtf8(part) : SanitizeUtf8(part);
    } else {
      return Utf16ToUtf8(part);
    }
  }

  std::optional<std::basic_string<C>> FromUtf8(std::string_view s) const {
    if constexpr (sizeof(C) == 1) {
      if (encoding == ProfileEncoding::ShiftJis) return Utf8ToShiftJis(s);
      return std::string(s);
    } else {
      return Utf8ToUtf16(s);
    }
  }
};

template <class C>
constexpr bool IsBlank(C c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

template <class C>
constexpr bool IsLineBreak(C c) {
  return c == '\r' || c == '\n';
}

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

enum class LineKind { Other, Section, Key };

struct Line {
  std::size_t begin = 0, end = 0;    // the line without its line break
  std::size_t next = 0;              // the start of the following line
  LineKind kind = LineKind::Other;
  std::size_t nameBegin = 0, nameEnd = 0;    // section name or key name, trimmed
  bool hasValue = false;                     // a key line with "="
  std::size_t valueBegin = 0, valueEnd = 0;  // the value, trimmed
};

// The line that starts at `pos`, which moves on to the start of the following line.
template <class C>
Line LineAt(const Document<C>& doc, std::size_t& pos) {
  const auto& t = doc.text;
  Line line;
  line.begin = pos;
  while (pos < t.size() && !IsLineBreak(t[pos])) ++pos;
  line.end = pos;
  if (pos < t.size()) pos += (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') ? 2 : 1;
  line.next = pos;

  std::size_t b = line.begin, e = line.end;
  while (b < e && IsBlank(t[b])) ++b;
  while (e > b && IsBlank(t[e - 1])) --e;
  if (b < e && t[b] == '[') {
    // The name ends at the last "]" of the line; text after it is ignored.
    std::size_t close = std::basic_string<C>::npos;
    for (std::size_t i = b + 1; i < e; i += doc.CharLength(i))
      if (t[i] == ']') close = i;
    if (close != std::basic_string<C>::npos) {
      line.kind = LineKind::Section;
      line.nameBegin = b + 1;
      line.nameEnd = close;
    }
  } else if (b < e) {
    line.kind = LineKind::Key;
    std::size_t eq = b;
    while (eq < e && t[eq] != '=') ++eq;
    line.nameBegin = b;
    line.nameEnd = eq;
    if (eq < e) {
      line.hasValue = true;
      line.valueBegin = eq + 1;
      line.valueEnd = e;
    }
  }
  if (line.kind != LineKind::Other) {
    while (line.nameBegin < line.nameEnd && IsBlank(t[line.nameBegin])) ++line.nameBegin;
    while (line.nameEnd > line.nameBegin && IsBlank(t[line.nameEnd - 1])) --line.nameEnd;
    while (line.valueBegin < line.valueEnd && IsBlank(t[line.valueBegin])) ++line.valueBegin;
  }
  return line;
}

template <class C>
std::vector<Line> SplitLines(const Document<C>& doc) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < doc.text.size()) lines.push_back(LineAt(doc, pos));
  return lines;
}

// Where a section and a key stand in a document.
struct Location {
  bool sectionFound = false;
  // The line after which a new key of the section goes: its last key line, else its
  // header; none for the unnamed section when it has no key (then: the file's start).
  std::optional<std::size_t> lastContentLine;
  std::optional<std::size_t> keyLine;
};

// Lines before the first header form a section without a name, which therefore always
// comes first: a later "[]" header is never reached by the empty name.
template <class C>
Location Locate(const Document<C>& doc, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  Location loc;
  bool inSection = section.empty();
  loc.sectionFound = inSection;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == LineKind::Section) {
      if (loc.sectionFound) break;  // only the first section of the name counts
      inSection = EqualsNoCase(doc.ToUtf8(line.nameBegin, line.nameEnd), section);
      if (inSection) {
        loc.sectionFound = true;
        loc.lastContentLine = i;
      }
      continue;
    }
    if (!inSection || line.kind != LineKind::Key) continue;
    loc.lastContentLine = i;
    if (!loc.keyLine && EqualsNoCase(doc.ToUtf8(line.nameBegin, line.nameEnd), key)) loc.keyLine = i;
  }
  return loc;
}

// The longest start of s[begin, end) of at most `limit` units that splits no character.
template <class C>
std::size_t CutToLimit(const Document<C>& doc, std::size_t begin, std::size_t end, std::size_t limit) {
  std::size_t pos = begin;
  while (pos < end) {
    std::size_t len = doc.CharLength(pos);
    if (pos + len - begin > limit || pos + len > end) break;
    pos += len;
  }
  return pos;
}

// The units of a key line's value as a read takes it: without one pair of surrounding
// quotes, ended by a NUL; `cut` is where the value ends after the cut to `limit`.
struct ValueSpan {
  std::size_t begin = 0, end = 0, cut = 0;
};

template <class C>
ValueSpan SpanOfValue(const Document<C>& doc, const Line& line, std::size_t limit = kProfileValueLimit) {
  const auto& t = doc.text;
  std::size_t b = line.valueBegin, e = line.valueEnd;
  if (e - b > 1 && (t[b] == '"' || t[b] == '\'') && t[e - 1] == t[b]) {
    ++b;
    --e;
  }
  for (std::size_t i = b; i < e; ++i) {
    if (t[i] == 0) {
      e = i;
      break;
    }
  }
  return {b, e, CutToLimit(doc, b, e, limit)};
}

template <class C>
std::string ValueOf(const Document<C>& doc, const Line& line, std::size_t limit) {
  ValueSpan span = SpanOfValue(doc, line, limit);
  return doc.ToUtf8(span.begin, span.cut);
}

// A default text from the caller, cut like a value of a file in `encoding`.
inline std::string CutDefault(std::string_view text, ProfileEncoding encoding, std::size_t limit) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t units = 0, pos = 0, keep = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t cp = NextUtf8(text, pos);
    std::size_t width = pos - start;
    if (encoding == ProfileEncoding::Utf16Le) {
      width = cp >= 0x10000 ? 2 : 1;
    } else if (encoding == ProfileEncoding::ShiftJis) {
      std::string one;
      AppendUtf8(one, cp);
      auto sj = Utf8ToShiftJis(one);
      width = sj ? sj->size() : 2;
    }
    if (units + width > limit) break;
    units += width;
    keep = pos;
  }
  return SanitizeUtf8(text.substr(0, keep));
}

// A profile file's text in its own code units, without its byte-order mark: the one place
// where a file's bytes are decoded.
using AnyDocument = std::variant<Document<char>, Document<char16_t>>;
inline AnyDocument Decode(std::string_view fileBytes) {
  const ProfileEncoding encoding = EncodingOfFile(fileBytes);
  fileBytes.remove_prefix(MarkLength(encoding));
  if (encoding == ProfileEncoding::Utf16Le) return Document<char16_t>{Utf16FromBytes(fileBytes), encoding};
  return Document<char>{std::string(fileBytes), encoding};
}

}  // namespace tol::profile_parse
