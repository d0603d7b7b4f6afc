#include "setup/system/fingerprint_win.h"

#include "setup/script/sha256.h"

namespace tol {

// Computed by the program itself: the system's cryptography providers would bring their
// libraries into every run that writes or checks a record, and under Wine that is several
// megabytes of memory for one digest.
std::string Sha256Hex(std::string_view bytes) { return DigestHex(Sha256Of(bytes)); }

}  // namespace tol
