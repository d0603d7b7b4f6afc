// What the setup program does before anything else: safe library loading, the
// single-instance guard and COM.
#pragma once

#include <windows.h>

namespace tol {

// Restricts the search for libraries loaded later to the System32 folder, so that no
// library lying next to the program (in a Downloads folder, say) is ever loaded.
void RestrictLibrarySearch();

// The named mutex that keeps a second copy of the program from running.
class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(const wchar_t* name);
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // False when another copy holds the name.
  bool First() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = true;
};

// COM on the user-interface thread for the life of the program.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_ = false;
};

}  // namespace tol
