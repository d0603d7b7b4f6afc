/*
 * Makes the generated table the mapping that Cp932() gives its callers.
 */
#include "cp932.h"

namespace tol {

const Cp932Mapping& Cp932() { return GeneratedCp932(); }

}  // namespace tol
