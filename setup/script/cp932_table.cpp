/*
 * Copies the generated arrays into one Cp932Mapping on the first call and returns that object
 * afterwards.
 */
#include "cp932.h"

#include <cstring>

namespace tol {
namespace {

#include "cp932_table.inc"

static_assert(sizeof kCp932Leads <= Cp932Mapping::kMaxLeads);

}  // namespace

const Cp932Mapping& GeneratedCp932() {
  static const Cp932Mapping mapping = [] {
    // Value-initialised, so leads past leadCount stay 0.
    Cp932Mapping m{};
    m.leadCount = sizeof kCp932Leads;
    std::memcpy(m.leads, kCp932Leads, sizeof kCp932Leads);
    std::memcpy(m.single, kCp932Single, sizeof kCp932Single);
    std::memcpy(m.pairs, kCp932Double, sizeof kCp932Double);
    return m;
  }();
  return mapping;
}

}  // namespace tol
