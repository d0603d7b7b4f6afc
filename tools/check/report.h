// The checker's result as text for a person, or as JSON for a build pipeline.
#pragma once

#include <string>

#include "tools/check/check.h"
#include "tools/check/messages.h"

namespace check {

// Findings, their counts and the summary; for a medium that could not be checked, the
// reason alone. With `strict`, the counts say that warnings fail the check.
std::string RenderText(const CheckResult& result, Lang lang, bool strict = false);

// One JSON object: "findings" (each with "severity", "line", "code", "message"), the
// counts and "summary"; for a medium that could not be checked, "fatal" with its code and
// message instead.
std::string RenderJson(const CheckResult& result, Lang lang);

// The exit code: 0 no error, 1 errors (with `strict`, warnings too), 2 the medium could
// not be checked.
int ExitCodeOf(const CheckResult& result, bool strict = false);

}  // namespace check
