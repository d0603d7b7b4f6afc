// setupmedium --package: the medium as a zip for winget, with its manifests, and the
// description of the same product for Intune, made from what the script already tells
// (the [Product] section and the Add/Remove Programs entry's key) and a few options.
// Everything is checked before anything is written; the package folder is filled under a
// temporary name and takes its own name only when it is whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/check.h"
#include "tools/medium/plan.h"

namespace medium {

struct PackageOptions {
  bool wanted = false;                     // --package given
  std::string folder;                      // --package <folder>
  std::optional<std::string> id, url;      // --id, --url: required
  std::optional<std::string> license;      // --license, by default kDefaultLicense
  std::optional<std::string> description;  // --description: required
};

// What winget's manifests name as the license when --license is not given.
inline constexpr const char* kDefaultLicense = "Proprietary";

// Reads one of the options above ("--name value" or "--name=value") at args[i], moving i
// past its value; false when args[i] is another argument. A name without its value sets bad.
bool ReadPackageOption(const std::vector<std::string>& args, std::size_t& i, PackageOptions& options, bool& bad);

// Whether the options are used as they must be: --id, --url and --description with
// --package, none of them without it.
bool PackageOptionsComplete(const PackageOptions& options);

// Everything the package tells, gathered and checked.
struct Package {
  std::string id;                   // Publisher.Package
  std::vector<std::string> idParts;
  std::string version, publisher;   // [Product] Version and Publisher
  std::string url;                  // [Product] URL; "" when there is none or it is no http(s) address
  std::string name;                 // the Add/Remove Programs entry's key, which is also its DisplayName
  std::string license, description, installerUrl;
  std::string architecture;         // of SETUP.EXE: "x86", "x64" or "arm64"
  bool platform64 = false;          // [Product] Platform=x64: the entry lies in the 64-bit view
};

// The first problem of the options, the package folder or the setup program, as a
// finding of line 0 with its code; nullopt when they can be used. `product` and `medium`
// are the product folder and the folder the medium is made in.
std::optional<check::Finding> PackageOptionProblem(const PackageOptions& options, const std::filesystem::path& product,
                                                   const std::filesystem::path& medium, std::string_view setupProgram);

// The package of a product folder whose options passed: the script's problems for the
// package channels (errors, with the script's lines) go to `problems`, what the package
// leaves out to `warnings`.
Package PlanPackage(const PackageOptions& options, const Plan& plan, std::string_view setupProgram,
                    std::vector<check::Finding>& problems, std::vector<check::Finding>& warnings);

// The package's texts: the three winget manifests (version, default locale, installer)
// and the win32LobApp resource of Microsoft Graph.
std::string WingetVersionManifest(const Package& p);
std::string WingetLocaleManifest(const Package& p);
std::string WingetInstallerManifest(const Package& p, std::string_view sha256);
std::string IntuneApp(const Package& p);
// The uninstall command for a fleet tool: the uninstaller run on the record that the
// entry's InstallLocation names, in the entry's registry view.
std::string UninstallCommand(const Package& p);

// Where the files lie in the package folder, "/"-separated.
std::string ZipName(const Package& p);
std::string ManifestFolder(const Package& p);  // manifests/<letter>/<Publisher>/<Package>/<version>
inline constexpr const char* kIntuneFile = "intune.json";
inline constexpr const char* kLocale = "ja-JP";

// What writing the package did, or where it stopped (nothing is left in its folder then).
struct PackageResult {
  enum class Failure { None, Zip, Write, Place };
  Failure failure = Failure::None;
  std::string path;                 // what failed (UTF-8)
  std::string zipFailure;           // for a failed zip: what kind (its code)
  std::string sha256;               // of the zip
  std::vector<std::string> files;   // written, relative to the package folder
};

// Writes the package of the medium in `medium` into `folder`, which does not exist or is empty.
PackageResult WritePackage(const Package& p, const std::filesystem::path& medium, const std::filesystem::path& folder);

}  // namespace medium
