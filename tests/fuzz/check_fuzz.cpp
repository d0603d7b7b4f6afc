// Fuzzes the script checker on arbitrary SETUP.INI contents, on a medium without files.
// Beyond not crashing: every finding has a message in both languages, and the JSON and
// text outputs are well-formed UTF-8, the JSON without raw control characters.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "setup/script/textcodec.h"
#include "tools/check/check.h"
#include "tools/check/report.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A medium folder that does not exist: every file the script names is missing, and the
// fuzzing leaves nothing behind.
const std::string& MediumFolder() {
  static const std::string folder =
      (std::filesystem::temp_directory_path() / "setupcheck-fuzz-no-medium" / "none").string();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check::CheckResult result = check::CheckScript(bytes, MediumFolder());
  for (const auto& f : result.findings) {
    Check(!check::MessageOf(f, check::Lang::Ja).empty());
    Check(!check::MessageOf(f, check::Lang::En).empty());
  }
  for (check::Lang lang : {check::Lang::Ja, check::Lang::En}) {
    std::string json = check::RenderJson(result, lang);
    Check(tol::SanitizeUtf8(json) == json);
    for (char c : json) Check(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    std::string text = check::RenderText(result, lang);
    Check(tol::SanitizeUtf8(text) == text);
  }
  return 0;
}
