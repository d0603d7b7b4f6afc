// The checker's texts, in Japanese and in English.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/check/check.h"

namespace check {

enum class Lang { Ja, En };

// The text with "{0}", "{1}", … replaced by the arguments; a part between "{?n" and "?}"
// stays only when argument n is not empty, a part between "{!n" and "!}" only when it is.
std::string FillArguments(std::string_view text, const std::vector<std::string>& args);

// Reads the option "--lang ja|en" or "--lang=ja|en" at args[i], moving i past its value;
// false when args[i] is another argument. An unknown language sets bad.
bool ReadLangOption(const std::vector<std::string>& args, std::size_t& i, Lang& lang, bool& bad);

// The message of a finding; empty for a code that has none (which the tests rule out).
std::string MessageOf(const Finding& finding, Lang lang);

// The codes that findings may have, each once.
std::vector<std::string> FindingCodes();

// Why the medium could not be checked.
std::string FatalMessage(Fatal fatal, const CheckResult& result, Lang lang);

// The stable name of a fatal condition, for the JSON output.
const char* FatalCode(Fatal fatal);

// The usage text of --help.
std::string UsageText(Lang lang);

}  // namespace check
