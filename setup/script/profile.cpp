/*
 * Answers reads of INI entries from a file's bytes held in memory. The bytes are decoded once into
 * a document of code units, then one pass over its lines builds an index that holds positions in
 * that document rather than copies of names and values. A lookup goes by section, then by name
 * hash, and the value is decoded only when asked for. ReadProfile and ProfileValueFromBytes build
 * such a snapshot for a single answer. Once built, the index does not change, so copies of a
 * snapshot share it.
 */
#include "profile.h"

#include <algorithm>
#include <cstdint>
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

// Kept small, as a record of thousands of files is read whole: the document, and for each
// key line that a read reaches its name and value as places in the document (32 bits: a
// profile of 4 GiB or more reads as empty), found by the hash of its upper-case name.
struct ProfileSnapshot::Parsed {
  struct KeyLine {
    std::uint32_t nameBegin, nameEnd, valueBegin, valueEnd;
    bool hasValue;
  };
  struct Named {
    std::size_t hash;
    std::uint32_t key;  // → keys
  };
  // Each section name's first section (the unnamed one holds the lines before any
  // header), and in it each name's first key.
  struct Section {
    std::vector<Named> byHash;        // sorted by hash, then by place in the file
    std::vector<std::uint32_t> order; // → keys, in the file's order
  };
  std::variant<Document<char>, Document<char16_t>> content;
  std::vector<KeyLine> keys;
  std::unordered_map<std::string, Section> sections;
  std::size_t limit = kProfileValueLimit;

  static std::size_t HashOf(std::string_view upper) { return std::hash<std::string_view>{}(upper); }

  template <class C>
  std::string UpperName(const Document<C>& doc, const KeyLine& key) const {
    return MapString(doc.ToUtf8(key.nameBegin, key.nameEnd), kMapUpperCase);
  }

  template <class C>
  void Index(const Document<C>& doc) {
    // Positions must fit 32 bits. Leaving here keeps sections empty, so Find misses every name and
    // reads give the default.
    if (doc.text.size() >= std::numeric_limits<std::uint32_t>::max()) return;
    std::size_t lineCount = 0;
    for (auto c : doc.text) lineCount += c == '\n';
    keys.reserve(lineCount + 1);
    // Made before any header is met, so a later "[]" is a repeat and is skipped. The pointer
    // outlives later insertions, as unordered_map never moves its elements.
    Section* current = &sections[""];
    std::size_t pos = 0;
    while (pos < doc.text.size()) {
      const Line line = LineAt(doc, pos);
      if (line.kind == LineKind::Section) {
        auto [at, fresh] = sections.try_emplace(MapString(doc.ToUtf8(line.nameBegin, line.nameEnd), kMapUpperCase));
        // A repeated header leaves current null, which drops its key lines until the next header
        // with a new name.
        current = fresh ? &at->second : nullptr;
      } else if (line.kind == LineKind::Key && current) {
        const auto key = static_cast<std::uint32_t>(keys.size());
        keys.push_back({static_cast<std::uint32_t>(line.nameBegin), static_cast<std::uint32_t>(line.nameEnd),
                        static_cast<std::uint32_t>(line.valueBegin), static_cast<std::uint32_t>(line.valueEnd),
                        line.hasValue});
        current->byHash.push_back({HashOf(UpperName(doc, keys.back())), key});
      }
    }
    keys.shrink_to_fit();
    for (auto& [name, section] : sections) {
      auto& named = section.byHash;
      // The key number breaks ties, so equal names stay in file order and the first one wins
      // below. With A=1, B=2, a=3 numbered 0 to 2, A and a share a hash; 0 comes before 2, and 2
      // is dropped.
      std::sort(named.begin(), named.end(),
                [](const Named& a, const Named& b) { return a.hash != b.hash ? a.hash < b.hash : a.key < b.key; });
      // A later key of a name that came before is never reached.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < named.size(); ++i) {
        bool repeated = false;
        // Only the kept entries of the same hash need comparing, and the names decide, since two
        // different names can share a hash. kept never passes i, so the compaction overwrites
        // nothing still unread.
        for (std::size_t j = kept; j-- > 0 && named[j].hash == named[i].hash;)
          if (UpperName(doc, keys[named[j].key]) == UpperName(doc, keys[named[i].key])) repeated = true;
        if (!repeated) named[kept++] = named[i];
      }
      named.resize(kept);
      named.shrink_to_fit();
      section.order.reserve(kept);
      for (const Named& n : named) section.order.push_back(n.key);
      // Key numbers were given in file order, so sorting them undoes the hash order.
      std::sort(section.order.begin(), section.order.end());
    }
  }
  const Section* Find(std::string_view name) const {
    auto at = sections.find(MapString(TrimBlanks(name), kMapUpperCase));
    return at == sections.end() ? nullptr : &at->second;
  }
  // The key line that a read of the name reaches in the section, if any.
  template <class C>
  const KeyLine* FindKey(const Document<C>& doc, const Section& section, std::string_view name) const {
    const std::string upper = MapString(TrimBlanks(name), kMapUpperCase);
    const std::size_t hash = HashOf(upper);
    // Relies on the sort by hash in Index; the loop then walks the run of equal hashes until a
    // name truly matches.
    auto at = std::lower_bound(section.byHash.begin(), section.byHash.end(), hash,
                               [](const Named& n, std::size_t h) { return n.hash < h; });
    for (; at != section.byHash.end() && at->hash == hash; ++at)
      if (UpperName(doc, keys[at->key]) == upper) return &keys[at->key];
    return nullptr;
  }
};

ProfileSnapshot::ProfileSnapshot(std::string_view fileBytes, ProfileCut cut) {
  auto parsed = std::make_shared<Parsed>();
  if (cut == ProfileCut::None) parsed->limit = std::numeric_limits<std::size_t>::max();
  parsed->content = Decode(fileBytes);
  std::visit([&](const auto& doc) { parsed->Index(doc); }, parsed->content);
  parsed_ = std::move(parsed);
}

ProfileSnapshot ProfileSnapshot::Taking(std::string fileBytes, ProfileCut cut) {
  ProfileSnapshot snapshot;
  auto parsed = std::make_shared<Parsed>();
  if (cut == ProfileCut::None) parsed->limit = std::numeric_limits<std::size_t>::max();
  const ProfileEncoding encoding = EncodingOfFile(fileBytes);
  if (encoding == ProfileEncoding::Utf16Le) {
    parsed->content = Decode(fileBytes);
  } else {
    // The encoding is read first because the mark that tells it goes here. Positions then count
    // from after the mark, as they do with Decode.
    fileBytes.erase(0, MarkLength(encoding));
    parsed->content = Document<char>{std::move(fileBytes), encoding};
  }
  std::visit([&](const auto& doc) { parsed->Index(doc); }, parsed->content);
  snapshot.parsed_ = std::move(parsed);
  return snapshot;
}

std::string ProfileSnapshot::Value(std::string_view SectionName, std::string_view KeyName,
                                   std::string_view DefaultText) const {
  const Parsed::Section* section = parsed_->Find(SectionName);
  return std::visit(
      [&](const auto& doc) {
        if (section) {
          const Parsed::KeyLine* key = parsed_->FindKey(doc, *section, KeyName);
          // A line "Name" without "=" gives the default, while "Name=" gives an empty value.
          if (key && key->hasValue) {
            Line line;
            line.valueBegin = key->valueBegin;
            line.valueEnd = key->valueEnd;
            return ValueOf(doc, line, parsed_->limit);
          }
        }
        // The default is measured in the file's encoding: of 128 two-byte Shift-JIS characters,
        // 127 (254 bytes) are kept at the usual limit, yet a UTF-16 file keeps all 128.
        return CutDefault(DefaultText, doc.encoding, parsed_->limit);
      },
      parsed_->content);
}

std::vector<std::string> ProfileSnapshot::Keys(std::string_view SectionName) const {
  std::vector<std::string> names;
  const Parsed::Section* section = parsed_->Find(SectionName);
  if (!section) return names;
  names.reserve(section->order.size());
  std::visit(
      [&](const auto& doc) {
        for (std::uint32_t i : section->order)
          names.push_back(doc.ToUtf8(parsed_->keys[i].nameBegin, parsed_->keys[i].nameEnd));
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
  // A failed read counts as an empty file, whatever the call left in bytes.
  if (!ReadWholeFile(FileName, bytes)) bytes.clear();
  return ProfileValueFromBytes(bytes, SectionName, KeyName, DefaultText);
}

}  // namespace tol
