#include "setup/system/fingerprint_win.h"

#include <windows.h>
#include <wincrypt.h>

namespace tol {

// The base cryptographic provider of advapi32, which Windows always loads from its own
// folder; the provider with SHA-256 is named by the system, never searched for.
std::string Sha256Hex(std::string_view bytes) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) return {};
  std::string hex;
  HCRYPTHASH hash = 0;
  if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    bool hashed = true;
    constexpr std::size_t kChunk = 1u << 30;
    for (std::size_t at = 0; hashed && at < bytes.size(); at += kChunk) {
      std::size_t part = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
      hashed = CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data() + at), static_cast<DWORD>(part), 0);
    }
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (hashed && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == sizeof digest) {
      static constexpr char kDigits[] = "0123456789abcdef";
      for (BYTE b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
      }
    }
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return hex;
}

}  // namespace tol
