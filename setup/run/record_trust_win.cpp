#include "setup/run/record_trust_win.h"

#include "setup/run/globals.h"
#include "setup/run/record.h"
#include "setup/run/trust.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/script_keys.h"
#include "setup/system/fingerprint_win.h"
#include "setup/system/registry_win.h"

namespace tol {
namespace {

std::string FolderKey(std::string_view folder) {
  return MapString(RemoveEdgeSlash(CanonicalPath(folder), "B"), kMapUpperCase);
}

}  // namespace

std::string RecordDistrust(std::string_view bytes, std::string_view recordPath) {
  const ProfileSnapshot record(bytes, ProfileCut::None);
  const std::string keyPath = record.Value("UnSetupRegistryKey", script::kKey, "");
  if (!EntryKeyPath(keyPath)) return "the record names no Add/Remove Programs entry of its own";
  // The entry is looked up in the view that the record names: a record changed to name
  // another view finds no entry with its fingerprint there.
  const std::optional<std::string> fingerprint =
      ReadRegistryString(RecordView(bytes), RegistryRoot::LocalMachine, keyPath, kRecordFingerprintValue);
  if (!fingerprint || fingerprint->empty()) return "its entry (Local)" + keyPath + " holds no fingerprint";
  const std::string actual = Sha256Hex(bytes);
  if (actual.empty()) return "the system cannot work out the record's fingerprint";
  if (MapString(*fingerprint, kMapUpperCase) != MapString(actual, kMapUpperCase))
    return "its bytes do not match the fingerprint of its entry (Local)" + keyPath;
  const std::string setupFolder = record.Value("SetupFolder", script::kFolder, "");
  if (setupFolder.empty() || FolderKey(setupFolder) != FolderKey(FolderPart(recordPath)))
    return "it does not lie in the setup folder that it names";
  return {};
}

}  // namespace tol
