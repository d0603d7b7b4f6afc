/*
 * Tests the string rules that decide how far an uninstall may go in the registry and which names
 * an uninstall entry may have. One group sorts keys into the product's own and shared ones, and
 * tells whether a key lies within another. The other checks entry names, makes a usable name from
 * an unusable one, and accepts only paths that lead to a single entry. The two are linked: a
 * generated name must pass the name check, and its path the path check.
 */
#include <gtest/gtest.h>

#include "setup/run/record.h"
#include "setup/run/trust.h"

namespace {

using tol::RegistryRoot;

constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot HKCR = RegistryRoot::ClassesRoot;
constexpr RegistryRoot HKU = RegistryRoot::Users;

// The path leaves out the root and may have doubled or trailing backslashes and mixed case; shared
// is the answer expected for it.
struct KeyCase {
  RegistryRoot root;
  const char* path;
  bool shared;
};

// Each listed key as the uninstall sees it: the product's own goes whole, a shared one
// only in the values and keys that the product wrote.
const KeyCase kKeyCases[] = {
    // Roots, and every key outside SOFTWARE.
    {HKLM, "", true},
    {HKCR, "", true},
    {HKU, "\\\\", true},
    {HKLM, "SOFTWARE", true},
    {HKLM, "SYSTEM\\", true},
    {HKLM, "SYSTEM\\CurrentControlSet\\Services\\Tool", true},
    {HKLM, "SAM\\Tool", true},
    {HKLM, "SECURITY", true},
    {HKCU, "Software", true},
    {HKCU, "Environment", true},
    {HKCU, "Control Panel\\Desktop", true},
    {HKCU, "Maker\\Tool", true},
    // Other accounts and the default one.
    {HKU, ".DEFAULT", true},
    {HKU, ".DEFAULT\\Software\\Maker", true},
    {HKU, "S-1-5-21-1\\Software\\Maker", true},
    // SOFTWARE\<name>, with names that all programs share left out.
    {HKLM, "SOFTWARE\\Maker", false},
    {HKLM, "software\\\\maker\\Product\\", false},
    {HKCU, "Software\\Maker", false},
    {HKLM, "SOFTWARE\\Microsoft", true},
    {HKCU, "SOFTWARE\\Microsoft\\Notepad", true},
    {HKLM, "SOFTWARE\\Policies\\Maker", true},
    {HKCU, "Software\\Policies", true},
    {HKLM, "SOFTWARE\\Clients\\Mail\\Tool", true},
    {HKLM, "SOFTWARE\\RegisteredApplications", true},
    {HKCU, "Software\\AppDataLow\\Maker", true},
    {HKLM, "SOFTWARE\\ODBC\\ODBC.INI", true},
    {HKLM, "SOFTWARE\\Classes", true},
    // Below SOFTWARE\Microsoft only App Paths\<program>.
    {HKLM, "SOFTWARE\\Microsoft\\Windows", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true},
    {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
    {HKLM, "software\\microsoft\\windows\\currentversion\\uninstall", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TOOL.EXE", false},
    {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe\\", false},
    // The 32-bit mirror follows SOFTWARE, once.
    {HKLM, "SOFTWARE\\Wow6432Node", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Maker", false},
    {HKLM, "SOFTWARE\\WOW6432NODE\\Microsoft", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe", false},
    {HKLM, "SOFTWARE\\Wow6432Node\\Wow6432Node\\Maker", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Classes\\CLSID", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Classes\\Tool.Document", false},
    // Classes: one program's registrations, not the system's or the shell's.
    {HKCR, "CLSID", true},
    {HKCR, "clsid\\", true},
    {HKCR, "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "clsid\\{01234567-89ab-cdef-0123-456789abcdef}\\InprocServer32", false},
    {HKCR, "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDE}", true},
    {HKCR, "CLSID\\01234567-89AB-CDEF-0123-456789ABCDEF", true},
    {HKCR, "CLSID\\{01234567+89AB-CDEF-0123-456789ABCDEF}", true},
    {HKCR, "TypeLib\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "AppID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "Interface\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "AppID\\TOOL.EXE", true},
    {HKCR, "Wow6432Node\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "Wow6432Node\\CLSID", true},
    {HKCR, "Tool.Document", false},
    {HKCR, "Tool.Document\\shell\\open", false},
    {HKCR, ".tol", true},
    {HKCR, ".txt\\ShellNew", true},
    {HKCR, "*", true},
    {HKCR, "*\\shellex\\ContextMenuHandlers\\Tool", true},
    {HKCR, "AllFilesystemObjects\\shellex", true},
    {HKCR, "Directory\\shell\\Tool", true},
    {HKCR, "Folder", true},
    {HKCR, "Drive", true},
    {HKCR, "exefile", true},
    {HKCR, "lnkfile\\shell", true},
    {HKCR, "txtfile", true},
    {HKCR, "SystemFileAssociations\\.jpg", true},
    {HKCR, "MIME\\Database", true},
    {HKLM, "SOFTWARE\\Classes\\CLSID", true},
    {HKLM, "SOFTWARE\\Classes\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCU, "Software\\Classes\\Tool.Document", false},
    {HKCU, "Software\\Classes\\.tol", true},
    {HKCU, "Software\\Classes\\*", true},
    {HKCU, "Software\\Classes\\Directory\\Background\\shell\\Tool", true},
};

// Several rows differ in one detail. SOFTWARE\Wow6432Node\Maker is judged like SOFTWARE\Maker, but
// a second Wow6432Node makes the key shared. Below CLSID, a key is the product's own only with a
// full GUID in braces: one digit short, no braces or "+" for "-" leaves it shared. A key that
// matches no rule for own keys must come out as shared, since an own key is removed whole.
TEST(Trust, OwnAndSharedRegistryKeys) {
  for (const KeyCase& c : kKeyCases) {
    // Names the row in a failure message; the brackets make an empty path visible.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.root)) + " [" + c.path + "]");
    EXPECT_EQ(tol::SharedRegistryKey(c.root, c.path), c.shared);
  }
}

TEST(Trust, KeysWithinAListedKey) {
  // Case, doubled backslashes and a trailing one do not count, and a key lies within itself.
  EXPECT_TRUE(tol::RegistryKeyWithin(HKLM, "software\\\\Maker\\Run\\", HKLM, "SOFTWARE\\Maker\\Run"));
  EXPECT_TRUE(tol::RegistryKeyWithin(HKLM, "SOFTWARE\\Maker\\Run\\A", HKLM, "SOFTWARE\\Maker\\Run"));
  // RunOnce begins with the text "Run" but is a sibling key. The comparison must go by whole key
  // names, as a plain prefix test would answer true here.
  EXPECT_FALSE(tol::RegistryKeyWithin(HKLM, "SOFTWARE\\Maker\\RunOnce", HKLM, "SOFTWARE\\Maker\\Run"));
  // The relation goes one way: a parent does not lie within its subkey. In the next line the paths
  // match and only the root differs.
  EXPECT_FALSE(tol::RegistryKeyWithin(HKLM, "SOFTWARE\\Maker", HKLM, "SOFTWARE\\Maker\\Run"));
  EXPECT_FALSE(tol::RegistryKeyWithin(HKCU, "SOFTWARE\\Maker\\Run", HKLM, "SOFTWARE\\Maker\\Run"));
}

TEST(Trust, ValidEntryKeyNames) {
  // Leading dots and outer blanks are allowed as long as some other character is there.
  for (const char* name : {"Tool", "Myrte 2.0", ".Tool", "..x", "ツール", " A "})
    EXPECT_TRUE(tol::ValidEntryKeyName(name)) << "[" << name << "]";
  // Names made up only of blanks and dots are refused, and so is a backslash anywhere, because it
  // would separate two keys.
  for (const char* name : {"", " ", "\t", ".", "..", "...", " . ", "A\\B", "\\", "Tool\\"})
    EXPECT_FALSE(tol::ValidEntryKeyName(name)) << "[" << name << "]";
}

// The resolved name is trimmed and its backslashes become "_", so "Maker\Tool" gives "Maker_Tool".
// If only blanks or dots are left, the name is made from a hash of the folder instead. In the
// first four rows the folder has no influence.
TEST(Trust, SafeEntryKeyNames) {
  struct Case {
    const char* resolved;
    const char* folder;
    const char* name;
  };
  // FNV-1a of "A" is C40BF6CC; the folder counts upper-cased and without its final "\".
  const Case cases[] = {
      {"Tool", "C:\\Program Files\\Tool\\", "Tool"},
      {"  Tool\t", "C:\\X", "Tool"},
      {"Maker\\Tool", "C:\\X", "Maker_Tool"},
      {"\\", "C:\\X", "_"},
      {"", "a", "TollikSetup-C40BF6CC"},
      {" ", "A\\", "TollikSetup-C40BF6CC"},
      {"..", "a", "TollikSetup-C40BF6CC"},
      {" . ", "a\\", "TollikSetup-C40BF6CC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.resolved + "] in " + c.folder);
    EXPECT_EQ(tol::SafeEntryKeyName(c.resolved, c.folder), c.name);
  }
  // One folder gives one name whatever its spelling; two folders give two.
  const std::string tool = tol::SafeEntryKeyName("", "C:\\Program Files\\Tool\\");
  // The fixed prefix has 12 characters and the hash 8 hexadecimal digits, 20 together.
  EXPECT_EQ(tool.size(), 20u);
  // The same folder in lower case and without its final backslash must give the same name, or a
  // reinstall would leave a second entry beside the first.
  EXPECT_EQ(tol::SafeEntryKeyName(".", "c:\\program files\\tool"), tool);
  EXPECT_NE(tol::SafeEntryKeyName("", "C:\\Program Files\\Tool2\\"), tool);
  EXPECT_TRUE(tol::ValidEntryKeyName(tool));
}

TEST(Trust, EntryKeyPaths) {
  // An empty name gives the parent path with its final backslash, so a name can be appended
  // directly.
  const std::string uninstall = tol::UninstallEntryKeyPath("");
  // Case does not matter, and the outer blanks of " Tool " are accepted, in line with
  // ValidEntryKeyName.
  for (std::string path : {uninstall + "Tool", std::string("software\\microsoft\\windows\\currentversion\\uninstall\\Tool"),
                           uninstall + "TollikSetup-C40BF6CC", uninstall + " Tool "})
    EXPECT_TRUE(tol::EntryKeyPath(path)) << path;
  // Exactly one valid name must follow the parent path. A subkey, a trailing or doubled backslash
  // and "UninstallTool", which lacks the separator, all fail. This is stricter than
  // RegistryKeyWithin, which overlooks extra backslashes, and the Wow6432Node form is refused
  // although SharedRegistryKey looks through it.
  for (std::string path : {uninstall, uninstall + ".", uninstall + "..", uninstall + " ", uninstall + "Tool\\",
                           uninstall + "Tool\\Sub", uninstall + "\\Tool", uninstall + "..\\Run",
                           std::string("SOFTWARE\\Maker\\Tool"), "\\" + uninstall + "Tool",
                           std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UninstallTool"),
                           std::string("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool")})
    EXPECT_FALSE(tol::EntryKeyPath(path)) << path;
}

}  // namespace
