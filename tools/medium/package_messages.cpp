/*
 * Turns the codes of package findings into Japanese or English text and builds the lines that
 * setupmedium shows about a package. A table holds both texts of a code; PackageMessage looks the
 * code up and fills in the finding's arguments. The lines for option problems and for failed
 * writing go through it and add the code in brackets, so a new code needs one table entry and no
 * other change here. The success report and the notice about an erroneous medium carry their own
 * texts and bypass the table. Apart from that table, built on first use, no state is kept.
 */
#include "tools/medium/package_messages.h"

#include <map>
#include <string_view>

namespace medium {
namespace {

// Both texts are filled from the same argument list, so a placeholder must mean the same thing in
// each language. The pointers refer to string literals and need no owner.
struct Texts {
  const char* ja;
  const char* en;
};

// Problems and warnings by code; "{0}", "{1}" stand for the finding's arguments.
const std::map<std::string_view, Texts>& Catalogue() {
  // Built on the first call and kept until the program ends, so iterators and references into it
  // stay valid. The keys are views of literals and compare by content. If a code were entered
  // twice, the map would keep one entry and drop the other without a word, so each code must be
  // unique.
  static const std::map<std::string_view, Texts> texts = {
      // the command line
      {"package-options",
       {"--package には --id、--url、--description が必要です（--id、--url、--license、--description は --package と一緒にだけ使えます）",
        "--package needs --id, --url and --description (and --id, --url, --license and --description go with --package only)"}},
      {"package-bad-id",
       {"--id {0}: winget の識別子の形ではありません（「発行元.パッケージ」のように「.」で区切った 2～8 個の部分で、"
        "各部分は 1～32 文字、空白と \\ / : * ? \" < > | を含まず、全体で 128 文字まで）",
        "--id {0} is not a winget identifier: two to eight parts joined by \".\" (Publisher.Package), each of 1 to 32 "
        "characters without blanks or \\ / : * ? \" < > |, 128 characters in all"}},
      {"package-bad-url",
       {"--url {0}: https:// で始まるアドレスではありません（winget はこのアドレスから zip をダウンロードします）",
        "--url {0} is not an https:// address (winget downloads the zip from it)"}},
      {"package-bad-license",
       {"--license 「{0}」は 3～512 文字ではありません", "--license \"{0}\" is not 3 to 512 characters long"}},
      {"package-bad-description",
       {"--description 「{0}」は 3～256 文字ではありません", "--description \"{0}\" is not 3 to 256 characters long"}},
      {"package-folder-not-empty",
       {"パッケージの出力先 {0} は空ではありません。パッケージは空のフォルダかまだないフォルダにだけ作ります",
        "the package folder {0} is not empty; a package is made only in an empty folder or one that does not exist yet"}},
      {"package-folder-not-folder",
       {"パッケージの出力先 {0} はフォルダではありません", "the package folder {0} is not a folder"}},
      {"package-folder-product",
       {"パッケージの出力先 {0} は製品のフォルダそのもの、その中、またはそれを含むフォルダです。別のフォルダを指定してください",
        "the package folder {0} is the product folder, lies inside it or holds it; name another folder"}},
      {"package-folder-medium",
       {"パッケージの出力先 {0} は媒体の出力先そのもの、その中、またはそれを含むフォルダです。別のフォルダを指定してください",
        "the package folder {0} is the medium's output folder, lies inside it or holds it; name another folder"}},
      {"package-setup-machine",
       {"セットアッププログラムは x86、x64、ARM64 のどのプログラムでもありません（PE ヘッダがそう言わないか、読めません）。"
        "winget の Architecture を決められません",
        "the setup program is no x86, x64 or ARM64 program (its PE header says otherwise or cannot be read), so "
        "winget's Architecture cannot be told"}},
      // the script
      {"package-no-version",
       {"[Product] Version がありません。winget の PackageVersion と Intune の検出規則の版になるものがないため、"
        "パッケージを作れません",
        "[Product] names no Version: there is nothing for winget's PackageVersion and Intune's detection rule, so no "
        "package can be made"}},
      {"package-bad-version",
       {"[Product] Version: 「{0}」は winget の版になりません（\\ / : * ? \" < > | と制御文字を含まず 128 文字まで。"
        "マニフェストのフォルダ名になるため、「.」「..」と、「.」や空白で終わるものも使えません）",
        "[Product] Version: \"{0}\" cannot be a winget version (no \\ / : * ? \" < > | or control characters, 128 "
        "characters at most; it names a folder of the manifests, so neither \".\" nor \"..\" nor an ending dot or blank)"}},
      {"package-no-publisher",
       {"[Product] Publisher がありません。winget と Intune の発行元になるものがないため、パッケージを作れません",
        "[Product] names no Publisher: there is nothing for the publisher of winget and Intune, so no package can be made"}},
      {"package-bad-publisher",
       {"[Product] Publisher: 「{0}」は 2～256 文字ではありません（winget の Publisher の長さ）",
        "[Product] Publisher: \"{0}\" is not 2 to 256 characters long (the length of winget's Publisher)"}},
      {"package-entry-key",
       {"{0}: 「{1}」は「アプリケーションの追加と削除」の項目のキー名にならず（setupcheck の bad-entry-key）、"
        "winget と Intune が製品を見つける名前（ProductCode と検出規則のキー）が決まりません",
        "{0}: \"{1}\" cannot name the Add/Remove Programs entry (setupcheck's bad-entry-key), so the name by which "
        "winget and Intune find the product (ProductCode, the detection rule's key) is not known"}},
      {"package-entry-key-length",
       {"「アプリケーションの追加と削除」の項目のキー名「{0}」は 2～255 文字ではありません（winget の PackageName "
        "は 2 文字以上、レジストリのキー名は 255 文字まで）",
        "the Add/Remove Programs key name \"{0}\" is not 2 to 255 characters long (winget's PackageName takes 2 at "
        "least, a registry key name 255 at most)"}},
      {"package-url-left-out",
       {"[Product] URL: 「{0}」は http:// か https:// のアドレスではないため、マニフェストと intune.json には入れません",
        "[Product] URL: \"{0}\" is no http:// or https:// address, so the manifests and intune.json leave it out"}},
      // writing
      {"package-zip-read", {"{0} を読めません", "cannot read {0}"}},
      {"package-zip-write", {"{0} に書き込めません", "cannot write {0}"}},
      {"package-zip-link", {"{0} はリンクです。zip には入れません", "{0} is a link, which the zip does not take"}},
      {"package-zip-name",
       {"{0} の名前は UTF-8 ではありません。zip の名前にできません", "the name of {0} is not UTF-8, as a zip's names are"}},
      {"package-zip-too-large",
       {"{0}: zip の形の限度（ファイルも全体も 4 GB 未満、項目は 65,535 個未満）を超えます",
        "{0} goes past what the zip form holds (each file and the whole under 4 GB, fewer than 65,535 entries)"}},
      {"package-write", {"{0} に書き込めません", "cannot write {0}"}},
      {"package-place",
       {"{0} にパッケージを置けません", "cannot put the package in place as {0}"}},
  };
  return texts;
}

// For texts without placeholders, which need no table entry. As in PackageMessage, whatever is not
// Ja gets English.
std::string T(check::Lang lang, const std::string& ja, const std::string& en) { return lang == check::Lang::Ja ? ja : en; }

}  // namespace

std::string PackageMessage(const check::Finding& finding, check::Lang lang) {
  auto it = Catalogue().find(finding.code);
  // Not an error: a code such as "missing-source" belongs to the medium's own findings, and the
  // empty text lets the caller tell that it has to look elsewhere.
  if (it == Catalogue().end()) return {};
  return check::FillArguments(lang == check::Lang::Ja ? it->second.ja : it->second.en, finding.args);
}

// The code is the same in both languages, so a message can be searched for whichever language it
// was shown in. No line break is added, unlike in RenderPackage; the caller ends the line.
std::string PackageOptionLine(const check::Finding& problem, check::Lang lang) {
  return PackageMessage(problem, lang) + " [" + problem.code + "]";
}

std::string PackageOptionsMissing(check::Lang lang) {
  return PackageOptionLine({check::Severity::Error, 0, "package-options", {}}, lang);
}

// Meant for a result without failure: the failure field is not looked at here. The folder is shown
// as the caller spelled it, and the files below it are relative to it, which the indent of two
// blanks makes visible. Every line, the last included, ends with a line break.
std::string RenderPackage(const PackageResult& result, const std::string& folder, check::Lang lang) {
  std::string out = T(lang, "パッケージを作りました: ", "package made in ") + folder + "\n";
  for (const auto& file : result.files) out += "  " + file + "\n";
  return out + "  SHA-256 " + result.sha256 + "\n";
}

// Ends its own line and shows no code, whereas PackageFailure shows a code and leaves the line
// open.
std::string NoPackageForErrors(check::Lang lang) {
  return T(lang, "媒体に誤りがあるため、パッケージは作っていません", "the medium has errors; no package was made") + "\n";
}

std::string PackageFailure(const PackageResult& result, check::Lang lang) {
  // A zip failure brings its own code, which must be one of the table's "package-zip-..." entries,
  // or the message would be empty. Everything that is neither Zip nor Place, even None, falls to
  // "package-write", so call this only after a failure. The pointer may refer into result, which
  // outlives its use here.
  const char* code = result.failure == PackageResult::Failure::Zip     ? result.zipFailure.c_str()
                     : result.failure == PackageResult::Failure::Place ? "package-place"
                                                                       : "package-write";
  // The second part continues the sentence of the first. A Zip failure with code
  // "package-zip-read" and path "A.TXT" gives "cannot read A.TXT; no package was made
  // [package-zip-read]".
  return PackageMessage({check::Severity::Error, 0, code, {result.path}}, lang) +
         T(lang, "。パッケージは作っていません", "; no package was made") + " [" + code + "]";
}

}  // namespace medium
