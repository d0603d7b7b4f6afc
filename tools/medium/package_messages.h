// The texts of setupmedium --package, in Japanese and in English, in the form of
// setupmedium's other texts.
#pragma once

#include <string>

#include "tools/check/messages.h"
#include "tools/medium/package.h"

namespace medium {

// The message of a package problem or warning by its code; "" for a code of another kind.
std::string PackageMessage(const check::Finding& finding, check::Lang lang);

// A problem of the command line: its message and code, on one line.
std::string PackageOptionLine(const check::Finding& problem, check::Lang lang);

// --package used without its required options, or its options without it.
std::string PackageOptionsMissing(check::Lang lang);

// The package written, a line for each file.
std::string RenderPackage(const PackageResult& result, const std::string& folder, check::Lang lang);

// Why no package was written: the medium's check found errors, or writing failed.
std::string NoPackageForErrors(check::Lang lang);
std::string PackageFailure(const PackageResult& result, check::Lang lang);

}  // namespace medium
