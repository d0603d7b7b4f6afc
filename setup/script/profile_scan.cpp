// A profile file line by line, as the reader sees it, for tools that report on it.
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

using namespace profile_parse;

namespace {

// Whether units [begin, end) of the document are all valid in its encoding.
template <class C>
bool ValidUnits(const Document<C>& doc, std::size_t begin, std::size_t end) {
  auto part = std::basic_string_view<C>(doc.text).substr(begin, end - begin);
  if constexpr (sizeof(C) == 1) {
    if (doc.encoding == ProfileEncoding::Utf8) {
      // A zero length marks bytes that form no character; the body returns on it before the step,
      // which would otherwise never advance.
      for (std::size_t pos = 0; pos < part.size(); pos += Utf8CharLength(part, pos))
        if (Utf8CharLength(part, pos) == 0) return false;
      return true;
    }
    bool clean = true;
    ShiftJisToUtf8(part, &clean);
    return clean;
  } else {
    // A high surrogate directly followed by a low one counts as one character: D83D DE00 passes,
    // either unit alone fails, and so does a high one that ends the line.
    for (std::size_t i = 0; i < part.size(); ++i) {
      char16_t u = part[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < part.size() && part[i + 1] >= 0xDC00 && part[i + 1] <= 0xDFFF) {
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        return false;
      }
    }
    return true;
  }
}

template <class C>
std::string StoredBytes(const Document<C>& doc, std::size_t begin, std::size_t end) {
  if constexpr (sizeof(C) == 1) {
    return doc.text.substr(begin, end - begin);
  } else {
    return BytesFromUtf16(std::u16string_view(doc.text).substr(begin, end - begin));
  }
}

template <class C>
std::vector<ProfileLine> ScanLines(const Document<C>& doc) {
  const auto lines = SplitLines(doc);
  std::vector<ProfileLine> out;
  out.reserve(lines.size());
  // Upper-case names already met: the unnamed section is always the first of its name.
  std::set<std::string> sectionsSeen{""};
  std::set<std::string> keysSeen;
  // Lines before any header belong to the unnamed section, which a read always reaches.
  bool sectionRead = true;
  int sectionLine = 0;
  std::string section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    ProfileLine p;
    p.number = static_cast<int>(i + 1);
    p.invalidBytes = !ValidUnits(doc, line.begin, line.end);
    p.bytes = StoredBytes(doc, line.begin, line.end);
    if (line.kind == LineKind::Section) {
      p.kind = ProfileLine::Kind::Section;
      section = doc.ToUtf8(line.nameBegin, line.nameEnd);
      // False for a name met before, so this header and the keys under it are marked as not read.
      sectionRead = sectionsSeen.insert(MapString(section, kMapUpperCase)).second;
      sectionLine = p.number;
      // Key names may repeat from one section to the next; only a repeat inside one section hides
      // a key.
      keysSeen.clear();
      p.section = section;
      p.read = sectionRead;
    } else if (line.kind == LineKind::Key) {
      p.kind = ProfileLine::Kind::Key;
      p.sectionLine = sectionLine;
      p.section = section;
      p.name = doc.ToUtf8(line.nameBegin, line.nameEnd);
      p.read = sectionRead && keysSeen.insert(MapString(p.name, kMapUpperCase)).second;
      p.hasValue = line.hasValue;
      if (line.hasValue) {
        // valueUnits and cut are taken after the quotes are gone and the value has ended at any
        // NUL: 300 unquoted one-byte characters give 300, cut true and a value of 254 characters.
        ValueSpan span = SpanOfValue(doc, line);
        p.value = doc.ToUtf8(span.begin, span.cut);
        p.valueUnits = span.end - span.begin;
        p.cut = span.cut < span.end;
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

ProfileScan ScanProfile(std::string_view fileBytes) {
  ProfileScan scan;
  scan.encoding = EncodingOfFile(fileBytes);
  scan.lines = std::visit([](const auto& doc) { return ScanLines(doc); }, Decode(fileBytes));
  // A last odd byte of a UTF-16 file is no unit: the reader drops it.
  if (scan.encoding == ProfileEncoding::Utf16Le && (fileBytes.size() - MarkLength(scan.encoding)) % 2 != 0) {
    if (scan.lines.empty()) {
      scan.lines.emplace_back();
      scan.lines.back().number = 1;
    }
    // Set on the last line, whose stored bytes do not show the odd one.
    scan.lines.back().invalidBytes = true;
  }
  return scan;
}

}  // namespace tol
