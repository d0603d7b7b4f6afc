#include "setup/system/fingerprint_win.h"

#include <windows.h>
#include <wincrypt.h>

#include "win32/edge.h"

namespace tol {
namespace {

struct ProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static bool Close(Handle h) { return CryptReleaseContext(h, 0) != FALSE; }
};

struct HashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() { return 0; }
  static bool Close(Handle h) { return CryptDestroyHash(h) != FALSE; }
};

}  // namespace

// The base cryptographic provider of advapi32, which Windows always loads from its own
// folder; the provider with SHA-256 is named by the system, never searched for.
std::string Sha256Hex(std::string_view bytes) {
  win32::Unique<ProviderTraits> provider;
  if (!CryptAcquireContextW(provider.Put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    return {};
  win32::Unique<HashTraits> hash;
  if (!CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Put())) return {};
  bool hashed = true;
  constexpr std::size_t kChunk = 1u << 30;
  for (std::size_t at = 0; hashed && at < bytes.size(); at += kChunk) {
    std::size_t part = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
    hashed = CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(bytes.data() + at), static_cast<DWORD>(part), 0);
  }
  BYTE digest[32];
  DWORD size = sizeof digest;
  if (!hashed || !CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &size, 0) || size != sizeof digest) return {};
  std::string hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (BYTE b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

}  // namespace tol
