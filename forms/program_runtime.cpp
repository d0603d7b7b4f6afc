// How a program of ours ends on what only a fault can cause: an exception that nothing
// catches, or a standard container used beyond its bounds. Linked into each program as an
// object of its own (cmake/Program.cmake), so that the linker takes these definitions
// instead of the C++ runtime's.
//
// The runtime's own versions bring more than half of a program's size with them: its
// terminate handler prints the exception's name to the standard error stream, which a
// windowed program does not have, with the name demangler and a printf; and its helpers
// that throw std::length_error, std::out_of_range and the like pull in the whole
// copy-on-write string library that those exception classes are made of. Here the program
// ends the same way (abort), and those errors are thrown as an exception derived from
// std::exception with a fixed text, which the windows' "catch (const std::exception&)"
// still catches. Running out of memory still throws std::bad_alloc.
//
// Should a part of the runtime that the programs come to use need another helper of that
// kind, the link fails with "multiple definition": add the helper here.
#include <cstdlib>
#include <exception>
#include <new>

namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* what) : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};

}  // namespace

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_function_call() { throw LibraryError("call of an empty function object"); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range_fmt(const char*, ...) { throw LibraryError("position out of range"); }

}  // namespace std
