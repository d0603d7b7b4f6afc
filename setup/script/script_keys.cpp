/*
 * Collects the number part of numbered keys as digit strings, never converting them to integers,
 * so that a long number can't overflow.
 */
#include "setup/script/script_keys.h"

#include <algorithm>

#include "setup/script/mapstring.h"

namespace script {
namespace {

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> KeyNumbersOf(const std::vector<std::string>& keys, std::string_view name) {
  const std::string head = tol::MapString(name, tol::kMapUpperCase);
  std::vector<std::string> numbers;
  for (const auto& key : keys) {
    // The upper case of the name, as a read compares it: the number's digits map to themselves.
    const std::string upper = tol::MapString(key, tol::kMapUpperCase);
    if (!upper.starts_with(head)) continue;
    std::string digits = upper.substr(head.size());
    // "File0" and "File01" are left out, as is the bare name, which has no digits.
    if (Digits(digits) && digits.front() != '0') numbers.push_back(std::move(digits));
  }
  std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
    // Without leading zeros a shorter number is smaller, so "9" comes before "10".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // Keys that differ only in case give equal numbers; sorting has made them neighbours, as unique
  // needs.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace script
