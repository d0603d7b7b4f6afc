/*
 * Tests whether an uninstall record may be believed, and finds where a product is already
 * installed. RecordDistrust returns a reason as text, and an empty one means that each of its
 * checks passed: the key that the record names, the fingerprint held there, then the folder it
 * lies in. FindInstalledProduct goes the other way, from the registry entry to the record file,
 * and passes the bytes it read to RecordDistrust, so that the checks and the later comparison see
 * the same content.
 */
#include "setup/run/record_trust_win.h"

#include "setup/run/globals.h"
#include "setup/run/record.h"
#include "setup/run/trust.h"
#include "setup/script/mapstring.h"
#include "setup/script/pathedge.h"
#include "setup/script/profile.h"
#include "setup/script/fileio.h"
#include "setup/script/script_keys.h"
#include "setup/system/fingerprint_win.h"
#include "setup/system/registry_win.h"

namespace tol {
namespace {

// Brings a folder to one form for comparison, so that spellings such as "C:\App\" and "c:\app"
// come out equal.
std::string FolderKey(std::string_view folder) {
  return MapString(RemoveEdgeSlash(CanonicalPath(folder), "B"), kMapUpperCase);
}

}  // namespace

std::string RecordDistrust(std::string_view bytes, std::string_view recordPath) {
  const ProfileSnapshot record(bytes, ProfileCut::None);
  const std::string keyPath = record.Value("UnSetupRegistryKey", script::kKey, "");
  // This comes before any registry access, because the key path is text from the record itself and
  // must not steer the lookup to an arbitrary key.
  if (!EntryKeyPath(keyPath)) return "the record names no Add/Remove Programs entry of its own";
  // The entry is looked up in the view that the record names: a record changed to name
  // another view finds no entry with its fingerprint there.
  const std::optional<std::string> fingerprint =
      ReadRegistryString(RecordView(bytes), RegistryRoot::LocalMachine, keyPath, kRecordFingerprintValue);
  // A missing value and an empty one are refused alike, so an entry without a fingerprint never
  // counts as a match.
  if (!fingerprint || fingerprint->empty()) return "its entry (Local)" + keyPath + " holds no fingerprint";
  const std::string actual = Sha256Hex(bytes);
  // Both hex texts are upper-cased, since the case of the digits carries no meaning.
  if (MapString(*fingerprint, kMapUpperCase) != MapString(actual, kMapUpperCase))
    return "its bytes do not match the fingerprint of its entry (Local)" + keyPath;
  const std::string setupFolder = record.Value("SetupFolder", script::kFolder, "");
  // An empty folder is refused by itself, before it could be compared as a path. The comparison
  // stops a record copied elsewhere with its bytes unchanged, which would still match its
  // fingerprint.
  if (setupFolder.empty() || FolderKey(setupFolder) != FolderKey(FolderPart(recordPath)))
    return "it does not lie in the setup folder that it names";
  return {};
}

InstalledProduct FindInstalledProduct(std::string_view entryKeyName, RegistryView first) {
  InstalledProduct found;
  const std::string keyPath = UninstallEntryKeyPath(entryKeyName);
  const RegistryView other = first == RegistryView::Bits32 ? RegistryView::Bits64 : RegistryView::Bits32;
  // The first view whose record passes ends the search. A view that has the key but fails a check
  // adds its reason to passedOver, which is kept even when the other view then succeeds.
  for (const RegistryView view : {first, other}) {
    if (!RegistryKeyExists(view, RegistryRoot::LocalMachine, keyPath)) continue;
    const std::string entry =
        std::string(view == RegistryView::Bits32 ? "(32-bit) " : "(64-bit) ") + "(Local)" + keyPath;
    auto passOver = [&](const std::string& why) {
      found.passedOver += (found.passedOver.empty() ? "" : "; ") + entry + ": " + why;
    };
    const std::optional<std::string> location =
        ReadRegistryString(view, RegistryRoot::LocalMachine, keyPath, "InstallLocation");
    if (!location || location->empty()) {
      passOver("it names no folder");
      continue;
    }
    // The edge slash is taken off before one is put in, so the path has a single separator whether
    // or not InstallLocation ends with one.
    const std::string recordPath = RemoveEdgeSlash(CanonicalPath(*location), "B") + "\\" + script::kRecordFileName;
    std::string bytes;
    if (!ReadWholeFile(recordPath, bytes)) {
      passOver("its record " + recordPath + " cannot be read");
      continue;
    }
    // The record must be this entry's own, in this view: a record of another entry whose
    // fingerprint matches its own entry names a product that is not this one.
    const std::string recordKey = ProfileSnapshot(bytes, ProfileCut::None).Value("UnSetupRegistryKey", script::kKey, "");
    std::string why = RecordDistrust(bytes, recordPath);
    if (why.empty() && (RecordView(bytes) != view || MapString(recordKey, kMapUpperCase) != MapString(keyPath, kMapUpperCase)))
      why = "its record belongs to another entry";
    if (!why.empty()) {
      passOver("its record " + recordPath + " is not trusted: " + why);
      continue;
    }
    // The folder is built from InstallLocation, not from the record's text; RecordDistrust has
    // already shown that the record names this same folder.
    found.folder = AddEdgeSlash(RemoveEdgeSlash(CanonicalPath(*location), "B"), "B");
    found.entry = entry;
    return found;
  }
  // The folder is unset here. An empty passedOver then means that neither view has the key,
  // otherwise it tells why each entry found was refused.
  return found;
}

}  // namespace tol
