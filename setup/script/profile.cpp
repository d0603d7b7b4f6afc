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

std::string ProfileValueFromBytes(std::string_view fileBytes, std::string_view SectionName,
                                  std::string_view KeyName, std::string_view DefaultText) {
  switch (DetectEncoding(fileBytes)) {
    case Encoding::Utf8:
      return Lookup(Document<char>{std::string(fileBytes.substr(kUtf8Bom.size())), Encoding::Utf8}, SectionName,
                    KeyName, DefaultText);
    case Encoding::Utf16Le:
      return Lookup(Document<char16_t>{Utf16FromBytes(fileBytes.substr(kUtf16Bom.size())), Encoding::Utf16Le},
                    SectionName, KeyName, DefaultText);
    case Encoding::ShiftJis:
      break;
  }
  return Lookup(Document<char>{std::string(fileBytes), Encoding::ShiftJis}, SectionName, KeyName, DefaultText);
}

struct ProfileSnapshot::Parsed {
  template <class C>
  struct Of {
    Document<C> doc;
    std::vector<Line> lines;
  };
  std::variant<Of<char>, Of<char16_t>> content;
  std::size_t limit = kProfileValueLimit;
};

ProfileSnapshot::ProfileSnapshot(std::string_view fileBytes, ProfileCut cut) {
  auto parsed = std::make_shared<Parsed>();
  if (cut == ProfileCut::None) parsed->limit = std::numeric_limits<std::size_t>::max();
  auto take = [&](auto doc) {
    auto lines = SplitLines(doc);
    using C = typename decltype(doc.text)::value_type;
    parsed->content = Parsed::Of<C>{std::move(doc), std::move(lines)};
    parsed_ = std::move(parsed);
  };
  switch (DetectEncoding(fileBytes)) {
    case Encoding::Utf8:
      take(Document<char>{std::string(fileBytes.substr(kUtf8Bom.size())), Encoding::Utf8});
      return;
    case Encoding::Utf16Le:
      take(Document<char16_t>{Utf16FromBytes(fileBytes.substr(kUtf16Bom.size())), Encoding::Utf16Le});
      return;
    case Encoding::ShiftJis:
      take(Document<char>{std::string(fileBytes), Encoding::ShiftJis});
      return;
  }
}

std::string ProfileSnapshot::Value(std::string_view SectionName, std::string_view KeyName,
                                   std::string_view DefaultText) const {
  return std::visit(
      [&](const auto& of) {
        return LookupInLines(of.doc, of.lines, SectionName, KeyName, DefaultText, parsed_->limit);
      },
      parsed_->content);
}

std::string ReadProfile(std::string_view SectionName, std::string_view KeyName, std::string_view DefaultText,
                        std::string_view FileName) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) bytes.clear();
  return ProfileValueFromBytes(bytes, SectionName, KeyName, DefaultText);
}

}  // namespace tol
