// The checker's texts, in Japanese and in English.
#pragma once

#include <string>

#include "tools/check/check.h"

namespace check {

enum class Lang { Ja, En };

// The message of a finding; empty for a code that has none (which the tests rule out).
std::string MessageOf(const Finding& finding, Lang lang);

// Why the medium could not be checked.
std::string FatalMessage(Fatal fatal, const CheckResult& result, Lang lang);

// The stable name of a fatal condition, for the JSON output.
const char* FatalCode(Fatal fatal);

// The usage text of --help.
std::string UsageText(Lang lang);

}  // namespace check
