#include "profile.h"

#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fileio.h"
#include "mapstring.h"
#include "profile_parse.h"
#include "textcodec.h"

namespace tol {

using namespace profile_parse;

struct ProfileSnapshot::Parsed {
  template <class C>
  struct Of {
    Document<C> doc;
    std::vector<Line> lines;
  };
  // The lines that reads reach, by upper-case name: each section name's first section
  // (the unnamed one holds the lines before any header), and in it each name's first key.
  struct Section {
    std::unordered_map<std::string, std::size_t> keys;  // → line
    std::vector<std::size_t> order;                     // key lines in the file's order
  };
  std::variant<Of<char>, Of<char16_t>> content;
  std::unordered_map<std::string, Section> sections;
  std::size_t limit = kProfileValueLimit;

  template <class C>
  void Index(const Of<C>& of) {
    Section* current = &sections[""];
    for (std::size_t i = 0; i < of.lines.size(); ++i) {
      const Line& line = of.lines[i];
      if (line.kind == LineKind::Section) {
        auto [at, fresh] = sections.try_emplace(MapString(of.doc.ToUtf8(line.nameBegin, line.nameEnd), kMapUpperCase));
        current = fresh ? &at->second : nullptr;
      } else if (line.kind == LineKind::Key && current) {
        if (current->keys.try_emplace(MapString(of.doc.ToUtf8(line.nameBegin, line.nameEnd), kMapUpperCase), i).second)
          current->order.push_back(i);
      }
    }
  }
  const Section* Find(std::string_view name) const {
    auto at = sections.find(MapString(TrimBlanks(name), kMapUpperCase));
    return at == sections.end() ? nullptr : &at->second;
  }
};

ProfileSnapshot::ProfileSnapshot(std::string_view fileBytes, ProfileCut cut) {
  auto parsed = std::make_shared<Parsed>();
  if (cut == ProfileCut::None) parsed->limit = std::numeric_limits<std::size_t>::max();
  auto take = [&](auto doc) {
    auto lines = SplitLines(doc);
    using C = typename decltype(doc.text)::value_type;
    parsed->content = Parsed::Of<C>{std::move(doc), std::move(lines)};
    parsed->Index(std::get<Parsed::Of<C>>(parsed->content));
    parsed_ = std::move(parsed);
  };
  std::visit([&](auto doc) { take(std::move(doc)); }, Decode(fileBytes));
}

std::string ProfileSnapshot::Value(std::string_view SectionName, std::string_view KeyName,
                                   std::string_view DefaultText) const {
  const Parsed::Section* section = parsed_->Find(SectionName);
  return std::visit(
      [&](const auto& of) {
        if (section) {
          auto at = section->keys.find(MapString(TrimBlanks(KeyName), kMapUpperCase));
          if (at != section->keys.end() && of.lines[at->second].hasValue)
            return ValueOf(of.doc, of.lines[at->second], parsed_->limit);
        }
        return CutDefault(DefaultText, of.doc.encoding, parsed_->limit);
      },
      parsed_->content);
}

std::vector<std::string> ProfileSnapshot::Keys(std::string_view SectionName) const {
  std::vector<std::string> names;
  const Parsed::Section* section = parsed_->Find(SectionName);
  if (!section) return names;
  names.reserve(section->order.size());
  std::visit(
      [&](const auto& of) {
        for (std::size_t i : section->order) names.push_back(of.doc.ToUtf8(of.lines[i].nameBegin, of.lines[i].nameEnd));
      },
      parsed_->content);
  return names;
}

std::string ProfileValueFromBytes(std::string_view fileBytes, std::string_view SectionName,
                                  std::string_view KeyName, std::string_view DefaultText) {
  return ProfileSnapshot(fileBytes).Value(SectionName, KeyName, DefaultText);
}

std::string ReadProfile(std::string_view SectionName, std::string_view KeyName, std::string_view DefaultText,
                        std::string_view FileName) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) bytes.clear();
  return ProfileValueFromBytes(bytes, SectionName, KeyName, DefaultText);
}

}  // namespace tol
