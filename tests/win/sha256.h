// SHA-256 for tests, by a cryptography interface of the system other than the program's.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "win32/edge.h"

namespace toltest {

// SHA-256 by the system's newer cryptography interface, apart from the one the program
// uses; loaded from the system folder, as nothing outside the always-loaded set is imported.
inline std::string Sha256Of(const std::string& bytes) {
  const win32::UniqueModule module(LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!module.Valid()) return "<no bcrypt>";
  auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module.Get(), name)); };
  auto open = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG)>(get("BCryptOpenAlgorithmProvider"));
  auto create = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG)>(
      get("BCryptCreateHash"));
  auto data = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG)>(get("BCryptHashData"));
  auto finish = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG)>(get("BCryptFinishHash"));
  auto destroy = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE)>(get("BCryptDestroyHash"));
  auto close = reinterpret_cast<NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG)>(get("BCryptCloseAlgorithmProvider"));
  std::string hex = "<no hash>";
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  if (open && create && data && finish && destroy && close && open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
    if (create(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
      if (data(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0) == 0 &&
          finish(hash, digest, sizeof digest, 0) == 0) {
        hex.clear();
        for (unsigned char b : digest) {
          static const char digits[] = "0123456789abcdef";
          hex += digits[b >> 4];
          hex += digits[b & 15];
        }
      }
      destroy(hash);
    }
    close(algorithm, 0);
  }
  return hex;
}

}  // namespace toltest
