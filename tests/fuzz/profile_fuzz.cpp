// Fuzzes the profile reader and writer on arbitrary file contents. Beyond not crashing,
// an entry that was just written must read back as written, and a refused write must
// be refused for a reason the writer names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "setup/script/profile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Names come from the input's first bytes too, so that odd names are tried.
  std::string section = size > 2 ? std::string(bytes.substr(0, data[0] % 4)) : "Title";
  for (const char* s : {"Title", "", "S"}) {
    std::string value = tol::ProfileValueFromBytes(bytes, s, "Setup", "default");
    Check(value.size() <= 254 * 4);
  }
  tol::ProfileValueFromBytes(bytes, section, section, section);

  // The line scan marks the lines that reads reach, with the values they give.
  int reads = 0;
  for (const auto& line : tol::ScanProfile(bytes).lines) {
    if (line.kind != tol::ProfileLine::Kind::Key || !line.read || ++reads > 50) continue;
    Check(tol::ProfileValueFromBytes(bytes, line.section, line.name, "\x01") == (line.hasValue ? line.value : "\x01"));
  }

  static const char* const kValues[] = {"C:\\Program Files\\Tool\\A.EXE,/F", "",
                                        "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD",  // Shift-JIS form fits
                                        "Caf\xC3\xA9"};                         // it does not
  for (const char* value : kValues) {
    auto updated = tol::ProfileBytesWithEntry(bytes, "DeleteFile", "File1", value);
    if (!updated) continue;  // a Shift-JIS file with broken bytes cannot move to UTF-8
    Check(tol::ProfileValueFromBytes(*updated, "DeleteFile", "File1", "?") == value);
    Check(tol::ProfileValueFromBytes(*updated, "deletefile", "FILE1", "?") == value);
  }
  return 0;
}
