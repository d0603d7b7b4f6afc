// The checks for deployment through package channels and fleet tools: what they find the
// product by, and what lands elsewhere when they install it as the system account.
#include "setup/script/textcodec.h"
#include "tools/check/checker.h"

namespace check {
using namespace script;

// Package channels (winget, fleet tools) find an installed product by the DisplayVersion
// and Publisher of its Add/Remove Programs entry, which [Product] fills. The warning stands
// on the [Product] header, or for the script as a whole when there is none.
void Checker::CheckDeployment() {
  auto header = sectionLines_.find(Upper(kProduct));
  const int productLine = header != sectionLines_.end() ? header->second : 0;
  if (Get(kProduct, kVersion).value.empty()) Warn(productLine, "no-version", {});
  if (Get(kProduct, kPublisher).value.empty()) Warn(productLine, "no-publisher", {});

  // A value below HKEY_CURRENT_USER, named by "(Cuser)" or by no root token at all: a
  // deployment tool that installs as the system account writes it into that account's own
  // hive, which no user sees. A key with a misspelt token has its own warning.
  const std::string prefix = std::string("[") + kRegistry + "] ";
  for (std::size_t k = 1; k <= tables_.RegistryCount(); ++k) {
    const std::string& key = tables_.RegistryKeyTable[k];
    if (tol::SplitRegistryKey(key).root != tol::RegistryRoot::CurrentUser) continue;
    const bool exact = tol::SplitHead(key, kRootTokenLength).first == kRootCurrentUser;
    if (!exact && !key.empty() && key.front() == '(') continue;
    const int line = result_.summary.registry[k - 1].line;  // one for each value, in order
    std::string where = prefix;
    for (const auto& l : scan_.lines)
      if (l.number == line && l.kind == tol::ProfileLine::Kind::Key) where += l.name;
    Warn(line, "registry-current-user", {where, key, tables_.RegistryNameTable[k]});
  }
}

}  // namespace check
