// The package's pieces: its checksums against the published test vectors, and which
// identifiers, addresses, texts, versions and names winget and Intune take, each problem
// on its script line.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testfiles.h"
#include "setup/script/sha256.h"
#include "tools/medium/digest.h"
#include "tools/medium/package.h"
#include "tools/medium/package_messages.h"
#include "tools/medium/plan.h"

namespace {

namespace fs = std::filesystem;
using toltest::PathFromUtf8;
using toltest::ScratchFolder;
using toltest::ShiftJisLines;

// The standard vectors, by the processor's SHA instructions (where it has them) and by
// the portable form, and both forms alike on pieces of every length around the blocks.
TEST(Package, Sha256OfTheStandardVectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (bool instructions : {true, false}) {
    const bool before = tol::Sha256::UseProcessorInstructions(instructions);
    for (const auto& [text, digest] : vectors) {
      tol::Sha256 sha;
      sha.Update(text);
      EXPECT_EQ(tol::DigestHex(sha.Final()), digest) << text << (instructions ? "" : " (portable)");
    }
    // A million "a", in pieces that fall across the 64-byte blocks in every way.
    tol::Sha256 sha;
    std::size_t fed = 0;
    for (std::size_t piece = 1; fed < 1000000; piece = piece % 131 + 1) {
      const std::size_t n = std::min(piece, 1000000 - fed);
      sha.Update(std::string(n, 'a'));
      fed += n;
    }
    EXPECT_EQ(tol::DigestHex(sha.Final()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
        << (instructions ? "" : " (portable)");
    tol::Sha256::UseProcessorInstructions(before);
  }
  std::string bytes;
  for (unsigned i = 0; bytes.size() < 1100; ++i) bytes += static_cast<char>((i * 2654435761u) >> 24);
  for (std::size_t length = 0; length <= bytes.size(); length += length < 200 ? 1 : 97) {
    const std::string_view text(bytes.data(), length);
    const bool before = tol::Sha256::UseProcessorInstructions(false);
    const tol::Digest portable = tol::Sha256Of(text);
    tol::Sha256::UseProcessorInstructions(true);
    EXPECT_EQ(tol::Sha256Of(text), portable) << length;
    tol::Sha256::UseProcessorInstructions(before);
  }
}

TEST(Package, Crc32OfTheCheckText) {
  EXPECT_EQ(medium::Crc32(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(medium::Crc32(medium::Crc32(0, "1234"), "56789"), 0xCBF43926u);
  EXPECT_EQ(medium::Crc32(0, ""), 0u);
}

using toltest::PeStart;

TEST(Package, OptionsAsWingetTakesThem) {
  struct Case {
    std::string id;
    const char* url;
    const char* license;  // nullptr: the default
    std::string description;
    const char* code;     // "" for options that pass
  };
  const std::string longPart(33, 'p');
  const std::string id128 = std::string(32, 'a') + "." + std::string(32, 'b') + "." + std::string(32, 'c') + "." +
                            std::string(29, 'd');
  const Case cases[] = {
      {"Tollik.Myrte", "https://example.com/m.zip", nullptr, "abc", ""},
      {"ミルテ工房.ミルテ.Pro", "HTTPS://example.com/ミルテ.zip", "MIT", "説明です", ""},
      {id128, "https://e.com/m", nullptr, "abc", ""},
      {id128 + "d", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Myrte", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"a.b.c.d.e.f.g.h", "https://e.com/m", nullptr, "abc", ""},
      {"a.b.c.d.e.f.g.h.i", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"T." + longPart, "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {".Myrte", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tollik.", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tol lik.Myrte", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tollik.Myrte\xE3\x80\x80", "https://e.com/m", nullptr, "abc", "package-bad-id"},  // ideographic space
      {"Tollik.My:rte", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tollik.My\x01rte", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tollik.\xFF", "https://e.com/m", nullptr, "abc", "package-bad-id"},
      {"Tollik.Myrte", "http://e.com/m", nullptr, "abc", "package-bad-url"},
      {"Tollik.Myrte", "https://", nullptr, "abc", "package-bad-url"},
      {"Tollik.Myrte", "https://e.com/a b", nullptr, "abc", "package-bad-url"},
      {"Tollik.Myrte", "e.com/m.zip", nullptr, "abc", "package-bad-url"},
      {"Tollik.Myrte", "https://e.com/m", "ab", "abc", "package-bad-license"},
      {"Tollik.Myrte", "https://e.com/m", "使用許諾", "abc", ""},
      {"Tollik.Myrte", "https://e.com/m", nullptr, "説明", "package-bad-description"},
      {"Tollik.Myrte", "https://e.com/m", nullptr, std::string(257, 'x'), "package-bad-description"},
  };
  ScratchFolder dir;
  fs::create_directory(PathFromUtf8(dir.File("product")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    medium::PackageOptions o;
    o.wanted = true;
    o.folder = dir.File("pkg");
    o.id = c.id;
    o.url = c.url;
    if (c.license) o.license = c.license;
    o.description = c.description;
    const auto problem = medium::PackageOptionProblem(o, PathFromUtf8(dir.File("product")), PathFromUtf8(dir.File("medium")), PeStart(0x8664));
    EXPECT_EQ(problem ? problem->code : "", c.code);
    if (problem) EXPECT_FALSE(medium::PackageMessage(*problem, check::Lang::Ja).empty());
  }
}

TEST(Package, ScriptsThatNameNoPackage) {
  struct Case {
    std::string script;
    const char* code;  // the one problem; "" for none
    int line;
  };
  const std::string long128(128, 'v');
  const Case cases[] = {
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1.0\nPublisher=ミルテ工房\n", "", 0},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=版 2 (β)\nPublisher=PQ\n", "", 0},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=" + long128 + "\nPublisher=PQ\n", "", 0},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=" + long128 + "v\nPublisher=PQ\n", "package-bad-version", 4},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nPublisher=PQ\n", "package-no-version", 3},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nPublisher=PQ\nVersion=\n", "package-no-version", 5},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1.0/2\nPublisher=PQ\n", "package-bad-version", 4},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=..\nPublisher=PQ\n", "package-bad-version", 4},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1.0.\nPublisher=PQ\n", "package-bad-version", 4},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1:0\nPublisher=PQ\n", "package-bad-version", 4},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1.0\n", "package-no-publisher", 3},
      {"[Title]\nUnSetupKey=Myrte\n[Product]\nVersion=1.0\nPublisher=P\n", "package-bad-publisher", 5},
      {"[Title]\nUnSetupKey=Maker\\Tool\n[Product]\nVersion=1.0\nPublisher=PQ\n", "package-entry-key", 2},
      {"[Title]\nSetup=..\n[Product]\nVersion=1.0\nPublisher=PQ\n", "package-entry-key", 2},
      {"[Title]\nUnSetupKey=M\n[Product]\nVersion=1.0\nPublisher=PQ\n", "package-entry-key-length", 2},
      {"[Product]\nVersion=1.0\nPublisher=PQ\n", "", 0},  // the entry named after the built-in title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScratchFolder dir;
    dir.Write("SETUP.INI", ShiftJisLines(c.script));
    medium::Plan plan = medium::PlanMedium(dir.File(""));
    ASSERT_EQ(plan.product.fatal, check::Fatal::None);
    medium::PackageOptions o;
    o.id = "Tollik.Myrte";
    o.url = "https://e.com/m.zip";
    o.description = "abc";
    std::vector<check::Finding> problems, warnings;
    const medium::Package p = medium::PlanPackage(o, plan, PeStart(0x14C), problems, warnings);
    std::string found;
    for (const auto& f : problems) found += f.code + " at " + std::to_string(f.line) + "; ";
    EXPECT_EQ(found, *c.code ? std::string(c.code) + " at " + std::to_string(c.line) + "; " : "");
    for (const auto& f : problems)
      for (check::Lang lang : {check::Lang::Ja, check::Lang::En}) {
        const std::string message = medium::PackageMessage(f, lang);
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find('{'), std::string::npos) << message;
      }
    if (found.empty()) EXPECT_EQ(p.architecture, "x86");
  }
}

}  // namespace
