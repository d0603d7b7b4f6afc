// UTF-8 to the platform's wide strings for the tests, by the program's own conversion; the
// header brings the handle owners too.
#pragma once

#include "win32/edge.h"

namespace toltest {

using win32::Narrow;
using win32::Wide;

}  // namespace toltest
