// Who may change the product's files: the rights given to a folder the install makes, the
// reading of a descriptor's rights, and the check before a program is started elevated.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/testfiles.h"
#include "setup/script/mapstring.h"
#include "setup/system/rights_win.h"
#include "wide.h"

namespace {

using toltest::ScratchFolder;
using toltest::Wide;

tol::UniqueSecurity FromSddl(const char* sddl) {
  tol::UniqueSecurity security;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl).c_str(), SDDL_REVISION_1,
                                                                   security.Put(), nullptr))
      << sddl;
  return security;
}

// Gives a descriptor made by hand the Administrators as its owner.
void AdministratorsOwn(SECURITY_DESCRIPTOR& security) {
  static BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&security, admins, FALSE));
}

TEST(Rights, ProductFolderSecurityIsThatOfProgramFiles) {
  const tol::UniqueSecurity security = tol::ProductFolderSecurity();
  ASSERT_TRUE(security.Valid());
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(security.Get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the folder above";
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(security.Get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);

  struct Expected {
    WELL_KNOWN_SID_TYPE who;
    ACCESS_MASK mask;
  };
  const Expected expected[] = {
      {WinLocalSystemSid, FILE_ALL_ACCESS},
      {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
      {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
      {WinBuiltinAnyPackageSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
  };
  ASSERT_EQ(dacl->AceCount, std::size(expected));
  for (DWORD k = 0; k < dacl->AceCount; ++k) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, k, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << "for sub-folders and files";
    EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected[k].who)) << k;
    EXPECT_EQ(ace->Mask, expected[k].mask) << k;
  }
  // With an administrators' owner, as a folder that the elevated install made has, nobody
  // else may change it.
  SECURITY_DESCRIPTOR absolute;
  ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, dacl, FALSE));
  AdministratorsOwn(absolute);
  EXPECT_FALSE(tol::ChangeableByOthers(&absolute, tol::ChangeScope::Contents));
}

TEST(Rights, AppliedToAFreshFolderWhichStaysUsable) {
  ScratchFolder scratch;
  const std::string folder = scratch.File("product");
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  EXPECT_EQ(tol::ApplyProductFolderSecurity(folder), 0u);
  // The process that applied them, an administrator's, still fills the folder.
  scratch.Write("product\\file.txt", "x");
  EXPECT_EQ(toltest::ReadBytes(folder + "\\file.txt"), "x");
  EXPECT_EQ(tol::ApplyProductFolderSecurity(scratch.File("missing")), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

TEST(Rights, ChangeableByOthersReadsOwnerAndRights) {
  struct Case {
    const char* what;
    const char* sddl;
    bool contents, path;  // changeable with ChangeScope::Contents, with ChangeScope::Path
  };
  constexpr const char* kInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::string installerOwned = std::string("O:") + kInstaller + "D:(A;;FA;;;" + kInstaller + ")(A;;0x1200a9;;;BU)";
  const Case cases[] = {
      {"administrators only", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", false, false},
      {"TrustedInstaller's", installerOwned.c_str(), false, false},
      {"Users modify", "O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", true, true},
      {"Everyone write", "O:SYD:(A;;FA;;;SY)(A;;FW;;;WD)", true, false},
      {"Users generic write", "O:BAD:(A;;GW;;;BU)", true, false},
      {"Users generic all", "O:BAD:(A;;GA;;;BU)", true, true},
      {"Users may take ownership", "O:BAD:(A;;WO;;;BU)", true, true},
      {"Users may delete entries", "O:BAD:(A;;0x40;;;BU)", true, true},
      {"no list of rights", "O:BA", true, true},
      {"inherit-only CREATOR OWNER full", "O:BAD:(A;;FA;;;BA)(A;OICIIO;GA;;;CO)", false, false},
      {"owner is a user", "O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", true, true},
      {"a denial gives nothing", "O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", false, false},
      // A drive's root: Authenticated Users add folders to it, and modify only what they make.
      {"drive root", "O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tol::UniqueSecurity security = FromSddl(c.sddl);
    ASSERT_TRUE(security.Valid());
    EXPECT_EQ(tol::ChangeableByOthers(security.Get(), tol::ChangeScope::Contents), c.contents);
    EXPECT_EQ(tol::ChangeableByOthers(security.Get(), tol::ChangeScope::Path), c.path);
  }
  // A null list of rights lets everyone do everything (made by hand: Wine reads
  // "D:NO_ACCESS_CONTROL" as an empty list).
  SECURITY_DESCRIPTOR open;
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  AdministratorsOwn(open);
  EXPECT_TRUE(tol::ChangeableByOthers(&open, tol::ChangeScope::Path));
}

// What the start check asked, in its order.
std::vector<std::pair<std::string, tol::ChangeScope>> g_asked;
bool NobodyElse(const std::string& path, tol::ChangeScope reach) {
  g_asked.emplace_back(path, reach);
  return false;
}
bool OthersAtTheRoot(const std::string& path, tol::ChangeScope) { return path.size() == 3 && path.ends_with(":\\"); }

TEST(Rights, ProgramHeldAndEveryFolderUpToTheRootAsked) {
  ScratchFolder scratch;
  const std::string program = scratch.Write("PROG.BAT", "@exit 0\r\n");
  g_asked.clear();
  tol::HeldProgram held = tol::HoldProgramForStart(program, NobodyElse);
  ASSERT_EQ(held.check, tol::StartCheck::Start) << tol::StartCheckText(held.check);

  // The file and its folder whole, the folders above for what could swap them.
  // Asked by the final path, in upper case.
  const std::string upper = tol::MapString(program, tol::kMapUpperCase);
  std::vector<std::pair<std::string, tol::ChangeScope>> expected{{upper, tol::ChangeScope::Contents}};
  std::string folder = upper.substr(0, upper.find_last_of('\\'));
  expected.emplace_back(folder, tol::ChangeScope::Contents);
  while (folder.size() > 3) {
    folder = folder.substr(0, folder.find_last_of('\\'));
    if (folder.size() == 2) folder += '\\';
    expected.emplace_back(folder, tol::ChangeScope::Path);
  }
  EXPECT_EQ(g_asked, expected);

  // Held: nobody writes, replaces or renames it until it is let go.
  win32::UniqueFile writer(CreateFileW(Wide(program).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  EXPECT_FALSE(writer.Valid());
  EXPECT_FALSE(MoveFileW(Wide(program).c_str(), Wide(scratch.File("OTHER.BAT")).c_str()));
  held.file.Close();
  EXPECT_TRUE(MoveFileW(Wide(program).c_str(), Wide(scratch.File("OTHER.BAT")).c_str()));

  EXPECT_EQ(tol::HoldProgramForStart(program, NobodyElse).check, tol::StartCheck::NotOpened);
  EXPECT_EQ(tol::HoldProgramForStart(scratch.File("OTHER.BAT"), OthersAtTheRoot).check, tol::StartCheck::Changeable)
      << "a folder far above counts too";
}

TEST(Rights, ProgramRefusedThroughALinkAndWhereOthersMayChangeIt) {
  // Made on the Linux side (Wine's CreateSymbolicLinkW makes nothing): real\PROG.BAT, a
  // link "linked" to the folder real, and a link "LINKED.BAT" to the file.
  const char* fixture = std::getenv("TOL_LINK_FIXTURE");
  if (!fixture || !*fixture) GTEST_SKIP() << "no folder with links was provided (TOL_LINK_FIXTURE)";
  const std::string root = fixture;
  struct Case {
    std::string path;
    tol::StartCheck check;
  };
  const Case cases[] = {
      {root + "\\real\\PROG.BAT", tol::StartCheck::Start},
      {root + "\\REAL\\prog.bat", tol::StartCheck::Start},  // names match without regard to case
      {root + "\\real\\.\\PROG.BAT", tol::StartCheck::Start},
      {root + "\\linked\\PROG.BAT", tol::StartCheck::Link},
      {root + "\\LINKED.BAT", tol::StartCheck::Link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tol::HoldProgramForStart(c.path, NobodyElse).check, c.check);
  }
  EXPECT_STREQ(tol::StartCheckText(tol::StartCheck::Link), "the path passes a link");
  // Wine makes every file's rights from its Unix mode, with the signed-in user as owner
  // and in full control: that user's unelevated programs could change it, as they could a
  // file in a user's own folder on Windows.
  EXPECT_EQ(tol::HoldProgramForStart(root + "\\real\\PROG.BAT").check, tol::StartCheck::Changeable);
}

}  // namespace
