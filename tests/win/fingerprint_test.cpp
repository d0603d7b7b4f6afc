// The record's fingerprint against the system's own SHA-256 (the newer cryptography
// interface), at every length where the padding changes shape and across many blocks.
#include <gtest/gtest.h>

#include <string>

#include "setup/system/fingerprint_win.h"
#include "sha256.h"

TEST(Crosscheck, FingerprintIsTheSystemsSha256) {
  for (std::size_t length : {0u, 1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 1000u, 1u << 20}) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + length) & 0xFF);
    EXPECT_EQ(tol::Sha256Hex(bytes), toltest::Sha256Of(bytes)) << length << " bytes";
  }
  // A known digest, so that the two cannot agree on a wrong one.
  EXPECT_EQ(tol::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
