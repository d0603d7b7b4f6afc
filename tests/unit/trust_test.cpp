#include <gtest/gtest.h>

#include "setup/run/record.h"
#include "setup/run/trust.h"

namespace {

using tol::RegistryRoot;

constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot HKCR = RegistryRoot::ClassesRoot;
constexpr RegistryRoot HKU = RegistryRoot::Users;

struct KeyCase {
  RegistryRoot root;
  const char* path;
  bool shared;
};

const KeyCase kKeyCases[] = {
    // Roots and the first level.
    {HKLM, "", true},
    {HKCR, "", true},
    {HKU, "\\\\", true},
    {HKLM, "SOFTWARE", true},
    {HKLM, "SYSTEM\\", true},
    {HKCU, "Software", true},
    {HKCU, "Environment", true},
    {HKU, ".DEFAULT", true},
    {HKU, "S-1-5-21-1\\Software\\Maker", false},
    // The Uninstall key and each key above it.
    {HKLM, "SOFTWARE\\Microsoft\\Windows", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", true},
    {HKLM, "software\\microsoft\\windows\\currentversion\\uninstall", true},
    {HKCU, "SOFTWARE\\\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\\", true},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", false},
    {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    // Second-level keys below SOFTWARE.
    {HKLM, "SOFTWARE\\Microsoft", true},
    {HKCU, "SOFTWARE\\Microsoft\\", true},
    {HKLM, "SOFTWARE\\Classes", true},
    {HKLM, "SOFTWARE\\Policies", true},
    {HKCU, "Software\\Policies", true},
    {HKLM, "SOFTWARE\\Wow6432Node", true},
    {HKLM, "SOFTWARE\\Clients", true},
    {HKLM, "SOFTWARE\\Maker", false},
    {HKLM, "SOFTWARE\\Maker\\Product", false},
    {HKCU, "Software\\Microsoft\\Notepad", false},
    {HKLM, "SYSTEM\\Maker", false},
    // Classes, below HKEY_CLASSES_ROOT and below SOFTWARE\Classes.
    {HKCR, "CLSID", true},
    {HKCR, "clsid\\", true},
    {HKCR, "Interface", true},
    {HKCR, "TypeLib", true},
    {HKCR, "AppID", true},
    {HKCR, "*", true},
    {HKCR, "Directory", true},
    {HKCR, "Folder", true},
    {HKCR, "Drive", true},
    {HKCR, "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCR, "*\\shellex\\ContextMenuHandlers\\Tool", false},
    {HKCR, ".tol", false},
    {HKCR, "Tool.Document", false},
    {HKLM, "SOFTWARE\\Classes\\CLSID", true},
    {HKCU, "Software\\Classes\\*", true},
    {HKLM, "SOFTWARE\\Classes\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", false},
    {HKCU, "Software\\Classes\\.tol", false},
    // The 32-bit view follows SOFTWARE.
    {HKLM, "SOFTWARE\\Wow6432Node\\Microsoft", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
    {HKLM, "SOFTWARE\\WOW6432NODE\\Classes\\CLSID", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Classes", true},
    {HKLM, "SOFTWARE\\Wow6432Node\\Maker", false},
    {HKLM, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", false},
};

TEST(Trust, SharedRegistryKeys) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.root)) + " [" + c.path + "]");
    EXPECT_EQ(tol::SharedRegistryKey(c.root, c.path), c.shared);
  }
}

TEST(Trust, ValidEntryKeyNames) {
  for (const char* name : {"Tool", "Myrte 2.0", ".Tool", "..x", "ツール", " A "})
    EXPECT_TRUE(tol::ValidEntryKeyName(name)) << "[" << name << "]";
  for (const char* name : {"", " ", "\t", ".", "..", "...", " . ", "A\\B", "\\", "Tool\\"})
    EXPECT_FALSE(tol::ValidEntryKeyName(name)) << "[" << name << "]";
}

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
  EXPECT_EQ(tool.size(), 20u);
  EXPECT_EQ(tol::SafeEntryKeyName(".", "c:\\program files\\tool"), tool);
  EXPECT_NE(tol::SafeEntryKeyName("", "C:\\Program Files\\Tool2\\"), tool);
  EXPECT_TRUE(tol::ValidEntryKeyName(tool));
}

TEST(Trust, EntryKeyPaths) {
  const std::string uninstall = tol::UninstallEntryKeyPath("");
  for (std::string path : {uninstall + "Tool", std::string("software\\microsoft\\windows\\currentversion\\uninstall\\Tool"),
                           uninstall + "TollikSetup-C40BF6CC", uninstall + " Tool "})
    EXPECT_TRUE(tol::EntryKeyPath(path)) << path;
  for (std::string path : {uninstall, uninstall + ".", uninstall + "..", uninstall + " ", uninstall + "Tool\\",
                           uninstall + "Tool\\Sub", uninstall + "\\Tool", uninstall + "..\\Run",
                           std::string("SOFTWARE\\Maker\\Tool"), "\\" + uninstall + "Tool",
                           std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UninstallTool"),
                           std::string("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool")})
    EXPECT_FALSE(tol::EntryKeyPath(path)) << path;
}

}  // namespace
