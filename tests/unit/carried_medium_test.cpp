// The pieces of a medium carried in the program's file: the LZ form expanded from memory
// as Debian's mscompress wrote it, and the index and trailer, which must refuse what a
// changed or cut file gives them.
#include <gtest/gtest.h>

#include <string>

#include "common/testfiles.h"
#include "setup/install/lzheader.h"
#include "setup/script/lz_expander.h"
#include "setup/script/medium_pack.h"

namespace {

namespace pack = tol::pack;

// Expands in pieces of the given size, as the program reads a file in pieces.
std::string Expand(const std::string& compressed, std::size_t piece) {
  // One expander serves all the pieces and keeps its state between calls, so a code cut in two by
  // a piece's end is completed by the next Feed. The header is skipped, as Feed expects the data
  // after it. A piece size of 0 would never advance the loop.
  tol::LzExpander expander;
  std::string out;
  for (std::size_t at = tol::kLzHeaderSize; at < compressed.size(); at += piece)
    expander.Feed(std::string_view(compressed).substr(at, piece), out);
  return out;
}

TEST(CarriedMedium, ExpandsWhatMscompressWrote) {
  for (const char* name : {"README.TXT", "prog.exe"}) {
    SCOPED_TRACE(name);
    const std::string original = toltest::ReadBytes(std::string(TOL_LZ_SOURCES "/") + name);
    std::string compressedName = name;
    // README.TXT becomes README.TX_: the compressed name differs in its last character.
    compressedName.back() = '_';
    const std::string compressed = toltest::ReadBytes(std::string(TOL_LZ_FIXTURES "/") + compressedName);
    ASSERT_TRUE(tol::ParseLzHeader(compressed).has_value());
    // Pieces of one byte put a cut at every possible place, and the last size feeds everything at
    // once. Equality is tested as a plain bool so that a failure does not print whole binary
    // files.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}, compressed.size()})
      EXPECT_TRUE(Expand(compressed, piece) == original) << "pieces of " << piece;
  }
}

// Size and digest are taken from the index handed in, so they fit it even when its contents are
// bad. A refusal then has to come from the reading of the entries and not from the digest.
pack::Trailer TrailerFor(std::uint64_t program, std::uint64_t indexOffset, const std::string& index) {
  pack::Trailer t;
  t.programSize = program;
  t.indexOffset = indexOffset;
  t.indexSize = index.size();
  t.indexDigest = tol::Sha256Of(index);
  return t;
}

TEST(CarriedMedium, IndexAndTrailerRoundTrip) {
  std::vector<pack::Entry> entries(2);
  // The layout is a program of 100 bytes, the file's 50 bytes at 100 to 149, and the index at 150.
  // The folder carries no data and shares offset 100 with the file that follows.
  entries[0].path = "PLUGINS";
  entries[0].folder = true;
  entries[0].offset = 100;
  entries[1].path = "PLUGINS\\ミルテ.DLL";
  entries[1].offset = 100;
  entries[1].size = 50;
  entries[1].writeTime = 133000000000000000ULL;
  entries[1].digest = tol::Sha256Of("x");
  const std::string index = pack::WriteIndex(entries);
  const pack::Trailer trailer = TrailerFor(100, 150, index);
  std::string why;
  auto parsed = pack::ParseIndex(index, trailer, why);
  ASSERT_TRUE(parsed.has_value()) << why;
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[1].path, entries[1].path);
  EXPECT_EQ((*parsed)[1].writeTime, entries[1].writeTime);
  EXPECT_EQ((*parsed)[1].digest, entries[1].digest);

  // The trailer is found with a signing tool's padding after it, and not without its mark.
  const std::string written = pack::WriteTrailer(trailer);
  ASSERT_EQ(written.size(), pack::kTrailerSize);
  // The trailer has to be found by its mark from either side: with other bytes before it, and with
  // five zero bytes after it.
  for (const std::string& tail : {written, "junk" + written + std::string(5, '\0')}) {
    auto found = pack::ParseTrailer(tail);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->indexOffset, 150u);
    EXPECT_EQ(found->indexDigest, trailer.indexDigest);
  }
  // One byte less spoils the trailer. Nine zero bytes after it are already too many, where five
  // were accepted.
  EXPECT_FALSE(pack::ParseTrailer(written.substr(0, written.size() - 1)).has_value()) << "cut";
  EXPECT_FALSE(pack::ParseTrailer(written + std::string(9, '\0')).has_value()) << "more than padding";
}

TEST(CarriedMedium, IndexRefusesWhatNoMediumHolds) {
  // The trailer below puts the program at 0 to 99 and the index at 150, so data may lie from 100
  // up to 150. Offset 10 is inside the program, and 140 + 20 = 160 runs past 150. With ~0 as size,
  // 100 + size wraps to 99, which a simple "end <= 150" would let through.
  const struct {
    const char* what;
    std::string path;
    std::uint64_t offset, size;
  } cases[] = {
      {"parent step", "..\\WINDOWS\\X.DLL", 100, 1},
      {"inner parent step", "A\\..\\..\\X", 100, 1},
      {"absolute", "\\X", 100, 1},
      {"drive", "C:X", 100, 1},
      {"empty name", "A\\\\X", 100, 1},
      {"empty", "", 100, 1},
      {"inside the program", "X", 10, 1},
      {"past the index", "X", 140, 20},
      {"size wraps around", "X", 100, ~0ULL},
  };
  for (const auto& c : cases) {
    std::vector<pack::Entry> entries(1);
    entries[0].path = c.path;
    entries[0].offset = c.offset;
    entries[0].size = c.size;
    // WriteIndex writes bad entries as they are; it is ParseIndex that must refuse them and give a
    // reason in why.
    const std::string index = pack::WriteIndex(entries);
    std::string why;
    EXPECT_FALSE(pack::ParseIndex(index, TrailerFor(100, 150, index), why).has_value()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // Cut anywhere, or with bytes after its end, the index is refused.
  std::vector<pack::Entry> one(1);
  one[0].path = "X";
  one[0].offset = 100;
  const std::string index = pack::WriteIndex(one);
  std::string why;
  // The trailer is made anew for each cut, so its size and digest match the cut index. The parser
  // itself has to notice the missing bytes, from the empty index up to one byte short.
  for (std::size_t cut = 0; cut < index.size(); ++cut)
    EXPECT_FALSE(pack::ParseIndex(index.substr(0, cut), TrailerFor(100, 150, index), why).has_value()) << cut;
  EXPECT_FALSE(pack::ParseIndex(index + "x", TrailerFor(100, 150, index), why).has_value());
}

TEST(CarriedMedium, CarryMarkIsTurnedOnAndOffOnce) {
  std::string program = std::string(100, 'p') + "TOLLIK-CARRIES-MEDIUM=0" + std::string(20, '\0');
  // Turning the mark on changes its final digit from 0 to 1 in place. The second call must succeed
  // as well, so the mark has to be recognised in either state.
  ASSERT_TRUE(pack::SetCarryMark(program, true));
  EXPECT_NE(program.find("TOLLIK-CARRIES-MEDIUM=1"), std::string::npos);
  ASSERT_TRUE(pack::SetCarryMark(program, false));
  EXPECT_NE(program.find("TOLLIK-CARRIES-MEDIUM=0"), std::string::npos);
  std::string none(200, 'p');
  EXPECT_FALSE(pack::SetCarryMark(none, true)) << "a program of another build";
  // Joining the program to itself gives two marks. With two, as with none, the call must report
  // failure.
  std::string twice = program + program;
  EXPECT_FALSE(pack::SetCarryMark(twice, true)) << "two marks: which one?";
}

}  // namespace
