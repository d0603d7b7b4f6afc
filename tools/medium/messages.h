// setupmedium's texts, in Japanese and in English, in the form of setupcheck's.
#pragma once

#include <string>
#include <vector>

#include "tools/check/messages.h"
#include "tools/medium/plan.h"

namespace medium {

// The message of a problem of the product folder.
std::string ProblemMessage(const check::Finding& problem, check::Lang lang);

// One line of a finding of the product folder, with the script's line number and its code.
std::string FindingLine(const check::Finding& finding, check::Lang lang);

// The codes of the problems that setupmedium finds itself, or tells in words of its own.
std::vector<std::string> ProblemCodes();

// The problems, one line each with the script's line number, and their count.
std::string RenderProblems(const Plan& plan, check::Lang lang);

// The links left out of the trees, one warning line each; "" when there are none.
std::string RenderLinks(const Plan& plan, check::Lang lang);

// Why the medium cannot be made in `output` ("" for a usable folder).
std::string OutputMessage(OutputUse use, const std::string& output, check::Lang lang);

// The files written, one line each; SETUP.EXE with the setup program it was copied from.
std::string RenderWritten(const WriteResult& result, const std::string& output, const std::string& setupFrom,
                          check::Lang lang);

// Why writing stopped.
std::string WriteFailure(const WriteResult& result, check::Lang lang);

// No setup program: `tried` is where it was looked for, in order.
std::string NoSetupProgram(const std::vector<std::string>& tried, bool given, check::Lang lang);

// The output folder could not be emptied or made.
std::string CannotPrepare(const std::string& output, check::Lang lang);

// The usage text of --help.
std::string UsageText(check::Lang lang);

}  // namespace medium
