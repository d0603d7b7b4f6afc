// The package's texts: winget's manifests (YAML, schema 1.10.0, the multi-file form) and
// the win32LobApp resource of Microsoft Graph (JSON).
#include "setup/run/record.h"
#include "setup/script/textcodec.h"
#include "tools/medium/package.h"

namespace medium {
namespace {

constexpr const char* kManifestVersion = "1.10.0";

std::string Hex4(char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
  return out;
}

// A YAML double-quoted scalar: every text of the publisher's stays a string as it is
// ("1.0" no number, "yes" no truth value), with the characters that YAML does not take
// as they stand escaped.
std::string Yaml(std::string_view text) {
  const std::string clean = tol::SanitizeUtf8(text);
  std::string out = "\"";
  for (std::size_t pos = 0; pos < clean.size();) {
    const std::size_t start = pos;
    const char32_t c = tol::NextUtf8(clean, pos);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      out += "\\u" + Hex4(c);
    } else {
      out.append(clean, start, pos - start);
    }
  }
  return out + "\"";
}

// A JSON string.
std::string Json(std::string_view text) {
  const std::string clean = tol::SanitizeUtf8(text);
  std::string out = "\"";
  for (char ch : clean) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u" + Hex4(c);
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Header(const char* type) {
  return std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + type + "." + kManifestVersion +
         ".schema.json\n\n";
}

std::string Identity(const Package& p) {
  return "PackageIdentifier: " + Yaml(p.id) + "\nPackageVersion: " + Yaml(p.version) + "\n";
}

std::string Footer(const char* type) {
  return std::string("ManifestType: ") + type + "\nManifestVersion: " + kManifestVersion + "\n";
}

// The entry's key below HKEY_LOCAL_MACHINE.
std::string EntryKey(const Package& p) { return tol::UninstallEntryKeyPath(p.name); }

}  // namespace

std::string WingetVersionManifest(const Package& p) {
  return Header("version") + Identity(p) + "DefaultLocale: " + kLocale + "\n" + Footer("version");
}

std::string WingetLocaleManifest(const Package& p) {
  std::string out = Header("defaultLocale") + Identity(p) + "PackageLocale: " + kLocale + "\n";
  out += "Publisher: " + Yaml(p.publisher) + "\n";
  if (!p.url.empty()) out += "PublisherUrl: " + Yaml(p.url) + "\n";
  out += "PackageName: " + Yaml(p.name) + "\n";
  if (!p.url.empty()) out += "PackageUrl: " + Yaml(p.url) + "\n";
  out += "License: " + Yaml(p.license) + "\n";
  out += "ShortDescription: " + Yaml(p.description) + "\n";
  return out + Footer("defaultLocale");
}

// The setup program inside the zip, run with the switches of its unattended modes. Its
// exit codes: 0 and 3010 (a restart completes the run) are success; 1618 another copy is
// running; 3 the folder to install into could not be made (by winget, a --location whose
// parent is missing); 4 the run ended with failures, which its log names. DisplayVersion
// is left out of the entry's details, being the package's version (as winget asks).
std::string WingetInstallerManifest(const Package& p, std::string_view sha256) {
  std::string hash;
  for (char c : sha256) hash += c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
  std::string out = Header("installer") + Identity(p);
  out += std::string("InstallerLocale: ") + kLocale + "\n";
  out += "InstallerType: zip\n";
  out += "NestedInstallerType: exe\n";
  out += "NestedInstallerFiles:\n- RelativeFilePath: SETUP.EXE\n";
  out += "Scope: machine\n";
  out += "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n";
  out += "InstallerSwitches:\n";
  out += "  Silent: " + Yaml("/S") + "\n";
  out += "  SilentWithProgress: " + Yaml("/PASSIVE") + "\n";
  out += "  Log: " + Yaml("/LOG=\"<LOGPATH>\"") + "\n";
  out += "  InstallLocation: " + Yaml("/D=\"<INSTALLPATH>\"") + "\n";
  out += "UpgradeBehavior: install\n";
  out += "ElevationRequirement: elevationRequired\n";
  out += "InstallerSuccessCodes:\n- 3010\n";
  out += "ExpectedReturnCodes:\n";
  out += "- InstallerReturnCode: 1618\n  ReturnResponse: installInProgress\n";
  out += "- InstallerReturnCode: 3\n  ReturnResponse: invalidParameter\n";
  out += "- InstallerReturnCode: 4\n  ReturnResponse: contactSupport\n";
  out += "ProductCode: " + Yaml(p.name) + "\n";
  out += "AppsAndFeaturesEntries:\n";
  out += "- DisplayName: " + Yaml(p.name) + "\n";
  out += "  Publisher: " + Yaml(p.publisher) + "\n";
  out += "  ProductCode: " + Yaml(p.name) + "\n";
  out += "Installers:\n";
  out += "- Architecture: " + p.architecture + "\n";
  out += "  InstallerUrl: " + Yaml(p.installerUrl) + "\n";
  out += "  InstallerSha256: " + hash + "\n";
  return out + Footer("installer");
}

// PowerShell reads the entry in its own registry view, so that the record is found in the
// folder where the product is, whichever that is. The key's name stands in single quotes
// (each quote character doubled, PowerShell's typographic ones too), and a double quote is
// escaped for the command line that starts PowerShell.
std::string UninstallCommand(const Package& p) {
  std::string key = "'";
  const std::string path = tol::SanitizeUtf8(EntryKey(p));
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t start = pos;
    const char32_t c = tol::NextUtf8(path, pos);
    const std::string_view character(path.data() + start, pos - start);
    if (c == '\'' || (c >= 0x2018 && c <= 0x201B)) key.append(character);
    if (c == '"') key += '\\';
    key.append(character);
  }
  key += "'";
  return std::string("powershell.exe -NoProfile -NonInteractive -Command \"") +
         "$k=[Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine','" + (p.platform64 ? "Registry64" : "Registry32") +
         "').OpenSubKey(" + key + ");if(-not $k){exit 0};$r=Join-Path $k.GetValue('InstallLocation') 'UNSETUP.INI';" +
         "exit (Start-Process -FilePath (Join-Path $env:windir 'APPUNSET.EXE') -ArgumentList " +
         "([string][char]34+$r+[char]34),'/S' -Wait -PassThru).ExitCode\"";
}

// The resource as Graph's beta endpoint takes it (displayVersion is a beta property). The
// file to upload is the medium folder packed by Microsoft's content prep tool, which names
// it after the setup file.
std::string IntuneApp(const Package& p) {
  std::string out = "{\n";
  auto field = [&out](const char* name, const std::string& json, bool last = false) {
    out += std::string("  \"") + name + "\": " + json + (last ? "\n" : ",\n");
  };
  field("@odata.type", Json("#microsoft.graph.win32LobApp"));
  field("displayName", Json(p.name));
  field("description", Json(p.description));
  field("publisher", Json(p.publisher));
  field("displayVersion", Json(p.version));
  if (!p.url.empty()) field("informationUrl", Json(p.url));
  field("fileName", Json("SETUP.intunewin"));
  field("setupFilePath", Json("SETUP.EXE"));
  field("installCommandLine", Json("SETUP.EXE /S"));
  field("uninstallCommandLine", Json(UninstallCommand(p)));
  field("installExperience", std::string("{\n") +
                                 "    \"@odata.type\": \"#microsoft.graph.win32LobAppInstallExperience\",\n"
                                 "    \"runAsAccount\": \"system\",\n"
                                 "    \"deviceRestartBehavior\": \"basedOnReturnCode\"\n  }");
  field("rules", std::string("[\n    {\n") +
                     "      \"@odata.type\": \"#microsoft.graph.win32LobAppRegistryRule\",\n"
                     "      \"ruleType\": \"detection\",\n"
                     "      \"check32BitOn64System\": " + (p.platform64 ? "false" : "true") + ",\n" +
                     "      \"keyPath\": " + Json("HKEY_LOCAL_MACHINE\\" + EntryKey(p)) + ",\n" +
                     "      \"valueName\": \"DisplayVersion\",\n"
                     "      \"operationType\": \"version\",\n"
                     "      \"operator\": \"greaterThanOrEqual\",\n"
                     "      \"comparisonValue\": " + Json(p.version) + "\n    }\n  ]");
  std::string codes = "[";
  const std::pair<int, const char*> returnCodes[] = {
      {0, "success"}, {3010, "softReboot"}, {1618, "retry"}, {1, "failed"}, {3, "failed"}, {4, "failed"}};
  for (const auto& [code, type] : returnCodes) {
    codes += std::string(code == 0 ? "" : ",") + "\n    {\n" +
             "      \"@odata.type\": \"#microsoft.graph.win32LobAppReturnCode\",\n" +
             "      \"returnCode\": " + std::to_string(code) + ",\n" + "      \"type\": \"" + type + "\"\n    }";
  }
  field("returnCodes", codes + "\n  ]", true);
  return out + "}\n";
}

}  // namespace medium
