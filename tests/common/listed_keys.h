// [DeleteRegistry] keys at the product's own places and at shared ones, for the tests of
// the uninstall (under Wine) and of setupcheck: both take the same table.
#pragma once

#include <string>
#include <utility>

namespace toltest {

struct ListedKey {
  // The entry; "{P}" stands for the product's name, "{G}" for a GUID of its own.
  const char* entry;
  bool own;  // goes whole; else only the product's values (and a key it made, once empty)
};

inline constexpr ListedKey kListedKeys[] = {
    {"(Local)\\SOFTWARE\\{P}", true},
    {"(Cuser)\\Software\\{P}\\Settings", true},
    {"(Local)\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{P}.exe", true},
    {"(Class)\\{G}", true},
    {"(Class)\\{P}.Document", true},
    {"(Cuser)\\Software\\Classes\\{P}.Document", true},
    {"(Local)\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    {"(Cuser)\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    {"(Local)\\SOFTWARE\\Microsoft\\{P}", false},
    {"(Cuser)\\Environment", false},
    {"(Cuser)\\Control Panel\\{P}", false},
    {"(Local)\\SYSTEM\\{P}", false},
    {"(Class)\\.{P}", false},
    {"(Class)\\txtfile\\shell\\{P}", false},
    {"(Users)\\.DEFAULT\\Software\\{P}", false},
};

// The entry with the product's name and GUID put in.
inline std::string ListedKeyEntry(const ListedKey& key, const std::string& product, const std::string& guid) {
  std::string entry = key.entry;
  for (auto [mark, text] : {std::pair<std::string, std::string>{"{P}", product}, {"{G}", "CLSID\\" + guid}})
    for (std::size_t at; (at = entry.find(mark)) != std::string::npos;) entry.replace(at, mark.size(), text);
  return entry;
}

}  // namespace toltest
