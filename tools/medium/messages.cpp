/*
 * Turns the results of making a medium into Japanese or English text: problem lines, the list of
 * written files, reasons for a failure and the usage text. Wordings with placeholders sit in one
 * table looked up by problem code; a code that is not there is tried with PackageMessage and then
 * with the checker's MessageOf. RenderProblems and RenderLinks build their lines through
 * FindingLine, which takes its wording from ProblemMessage. The functions return strings and print
 * nothing, and the only state they share is the table, built on first use.
 */
#include "tools/medium/messages.h"

#include <map>
#include <string_view>

#include "tools/check/messages.h"
#include "tools/medium/package_messages.h"

namespace medium {
namespace {

// Both pointers refer to string literals, which live as long as the program, so copying a Texts is
// cheap and nothing has to be freed.
struct Texts {
  const char* ja;
  const char* en;
};

// Problems by code; "{0}", "{1}", … stand for the problem's arguments. A code that the
// checker has too names the same fault, told here of the product folder.
const std::map<std::string_view, Texts>& Catalogue() {
  // Filled on the first call and kept until the program ends. The keys are views of literals; a
  // key taken from a temporary string would dangle. Within an entry both languages use the same
  // argument numbers, but the order in the sentence may differ: in tree-missing the Japanese text
  // names {2} before {1}. A new entry shows up in ProblemCodes by itself.
  static const std::map<std::string_view, Texts> texts = {
      {"missing-source",
       {"{0}: コピー元のファイル {1} が製品のフォルダ {2} にありません",
        "{0}: the file {1} is not in the product folder {2}"}},
      {"original-missing",
       {"{0}: {1} は元のファイルを圧縮して作ります。元のファイルは {2} の後に「_」以外の 1 文字が続く名前"
        "（最後の「_」をその文字に戻した名前）ですが、製品のフォルダ {3} にそのようなファイルがありません",
        "{0}: {1} is made by compressing its original, the file whose name is {2} followed by one character other "
        "than \"_\" (the final \"_\" put back to that character); the product folder {3} holds no such file"}},
      {"tree-missing",
       {"{0}: 製品のフォルダ {2} に {1} というフォルダがありません",
        "{0}: there is no folder {1} in the product folder {2}"}},
      {"tree-no-folder",
       {"{0}: {1} は製品のフォルダの下のフォルダを指していません（トークンの後にフォルダ名が必要で、「.」「..」は使えません）",
        "{0}: {1} names no folder below the product folder (a folder name must follow the token, without \".\" or "
        "\"..\")"}},
      {"original-ambiguous",
       {"{0}: {1} の元のファイルが一つに決まりません（{2}）。一つだけ残してください",
        "{0}: more than one file could be the original of {1} ({2}); keep only one of them"}},
      {"original-name",
       {"{0}: {1} の最後の文字は ASCII ではないため、圧縮ファイルのヘッダに残せません。名前を変えてください",
        "{0}: the last character of {1} is not ASCII and cannot be kept in the compressed file's header; rename "
        "the file"}},
      {"too-large",
       {"{0}: {1} は 4 GB を超えるため圧縮できません", "{0}: {1} is larger than 4 GB, which the compressed form cannot tell"}},
      {"readme-missing",
       {"[Readme] File: 説明書 {0} が製品のフォルダ {1} にありません",
        "[Readme] File: the read-me {0} is not in the product folder {1}"}},
      {"readme-outside",
       {"[Readme] File: 説明書 {0} は製品のフォルダの外にあるため、媒体に入れられません",
        "[Readme] File: the read-me {0} lies outside the product folder and cannot go on the medium"}},
  };
  // The reference stays valid for the whole run, so iterators into the table may be kept while a
  // message is built.
  return texts;
}

// Both texts are complete before the choice is made, so a caller that joins values into them does
// so for each language. Every language other than Ja gets English.
std::string T(check::Lang lang, const std::string& ja, const std::string& en) { return lang == check::Lang::Ja ? ja : en; }

}  // namespace

// The codes come out in the map's sorted order, not in the order in which the table is written.
// Codes that only PackageMessage knows are not among them.
std::vector<std::string> ProblemCodes() {
  std::vector<std::string> codes;
  for (const auto& [code, texts] : Catalogue()) codes.emplace_back(code);
  return codes;
}

// The order of the three lookups decides the wording: a code that the checker has too is told in
// the words of this table, because the table is asked first.
std::string ProblemMessage(const check::Finding& problem, check::Lang lang) {
  auto it = Catalogue().find(problem.code);
  if (it == Catalogue().end()) {
    // An empty string from PackageMessage is taken to mean that the code is not one of the
    // package's, so a package text must not be empty.
    const std::string package = PackageMessage(problem, lang);
    return package.empty() ? check::MessageOf(problem, lang) : package;  // else a finding of the checker's own
  }
  // Arguments go in by position, so whoever creates the problem must list them in the order that
  // the entry numbers them. For missing-source with the arguments a, b and c, the English text
  // becomes "a: the file b is not in the product folder c".
  return check::FillArguments(lang == check::Lang::Ja ? it->second.ja : it->second.en, problem.args);
}

std::string FindingLine(const check::Finding& p, check::Lang lang) {
  return std::string("SETUP.INI") + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " +
         (p.severity == check::Severity::Error ? T(lang, "エラー", "error") : T(lang, "警告", "warning")) + ": " +
         ProblemMessage(p, lang) + " [" + p.code + "]\n";
}

std::string RenderProblems(const Plan& plan, check::Lang lang) {
  std::string out = T(lang, "製品のフォルダ: ", "product folder: ") + plan.product.folder + " (" +
                    check::EncodingName(plan.product.encoding) + ")\n\n";
  for (const auto& p : plan.problems) out += FindingLine(p, lang);
  // The count is the length of the list, whatever severity its entries have. Only English needs a
  // singular: 1 gives "1 error", while 0 and 2 give "0 errors" and "2 errors".
  const std::string count = std::to_string(plan.problems.size());
  out += "\n" + T(lang, "エラー " + count + " 件。媒体は作っていません",
                  count + (plan.problems.size() == 1 ? " error" : " errors") + "; no medium was made") + "\n";
  return out;
}

std::string RenderLinks(const Plan& plan, check::Lang lang) {
  std::string out;
  for (const auto& link : plan.links) out += FindingLine(link, lang);
  // The blank line that sets the list off from what follows is added only when there is a list, so
  // a plan without links adds nothing to the output.
  return out.empty() ? out : out + "\n";
}

std::string OutputMessage(OutputUse use, const std::string& output, check::Lang lang) {
  // The switch names each state and has no default, so a compiler that warns of unhandled
  // enumerators can point here when OutputUse grows.
  switch (use) {
    case OutputUse::IsProduct:
      return T(lang, "出力先 " + output + " は製品のフォルダそのものです。別のフォルダを指定してください",
               "the output folder " + output + " is the product folder; name another folder");
    case OutputUse::InsideProduct:
      return T(lang, "出力先 " + output + " は製品のフォルダの中にあります。製品のフォルダの外を指定してください",
               "the output folder " + output + " lies inside the product folder; name a folder outside it");
    case OutputUse::HoldsProduct:
      return T(lang, "出力先 " + output + " は製品のフォルダを含んでいます。別のフォルダを指定してください",
               "the output folder " + output + " holds the product folder; name another folder");
    case OutputUse::NotEmpty:
      return T(lang, "出力先 " + output + " は空ではありません。中身を消して作り直すときは --force を付けてください",
               "the output folder " + output + " exists and is not empty; --force empties it first");
    case OutputUse::NotFolder:
      return T(lang, "出力先 " + output + " はフォルダではありません", "the output " + output + " is not a folder");
    // Both usable states leave the switch and reach the empty string at the end, so a caller can
    // test the result instead of the state.
    case OutputUse::Fresh:
    case OutputUse::Empty: break;
  }
  return {};
}

std::string RenderWritten(const WriteResult& result, const std::string& output, const std::string& setupFrom,
                          check::Lang lang) {
  const std::string count = std::to_string(result.written.size());
  std::string out = T(lang, "媒体を作りました: " + output + "（ファイル " + count + " 個）",
                      "medium made in " + output + " (" + count + " files)") + "\n";
  for (const auto& w : result.written) {
    const std::string bytes = std::to_string(w.bytes);
    // An empty `from` marks a file that was not compressed from an original, so it has one size to
    // show. Otherwise both sizes are told: A.DL_ made from A.DLL with 5000 bytes in and 2100 out
    // gives "  A.DL_ <- A.DLL compressed (5000 -> 2100 bytes)".
    if (w.from.empty()) {
      // The two tests joined by && are settled before the choice, so the arrow appears only when
      // the name is exactly SETUP.EXE, capitals included, and the caller has told where the
      // program came from.
      const std::string copied = w.name == "SETUP.EXE" && !setupFrom.empty() ? " <- " + setupFrom : "";
      out += "  " + w.name + copied + T(lang, "（" + bytes + " バイト）", " (" + bytes + " bytes)") + "\n";
    } else {
      const std::string sizes = std::to_string(w.sourceBytes) + " -> " + bytes;
      out += "  " + w.name + " <- " + w.from +
             T(lang, " を圧縮（" + sizes + " バイト）", " compressed (" + sizes + " bytes)") + "\n";
    }
  }
  return out + "\n";
}

// Meant for a result whose writing failed: nothing here tests that it did, so a successful result
// would be given a failure text as well. `reading` tells whether `path` is the file that could not
// be read or the one that could not be written.
std::string WriteFailure(const WriteResult& result, check::Lang lang) {
  if (result.reading)
    return T(lang, result.path + " を読めません。媒体は途中までしかできていません",
             "cannot read " + result.path + "; the medium is incomplete");
  return T(lang, result.path + " に書き込めません。媒体は途中までしかできていません",
           "cannot write " + result.path + "; the medium is incomplete");
}

std::string NoSetupProgram(const std::vector<std::string>& tried, bool given, check::Lang lang) {
  std::string places;
  // The separator goes before each place after the first: "a" and "b" give "a, b", and an empty
  // list gives an empty string.
  for (const auto& place : tried) places += (places.empty() ? "" : ", ") + place;
  // With a program named by the user there is nothing to suggest, only the failed path to tell.
  // Without one, the text lists the places searched and the two ways to get a program.
  if (given)
    return T(lang, "セットアッププログラム " + places + " を読めません", "cannot read the setup program " + places);
  return T(lang,
           "セットアッププログラムがありません（" + places +
               " を探しました）。--setup で SETUP.EXE を指定するか、"
               "cmake --build --preset win64-release --target setup でリリース版を作ってください",
           "no setup program (looked for " + places +
               "); name SETUP.EXE with --setup, or build the release one with "
               "cmake --build --preset win64-release --target setup");
}

// One wording covers both failures, since the caller passes no sign of whether making or emptying
// the folder went wrong.
std::string CannotPrepare(const std::string& output, check::Lang lang) {
  return T(lang, "出力先 " + output + " を作れないか、空にできません", "cannot make or empty the output folder " + output);
}

// The two texts are kept by hand, so a new or changed option has to be entered in both.
// Neighbouring literals are joined without anything between them; each line therefore needs its
// own "\n", and the blanks at its start hold the columns.
std::string UsageText(check::Lang lang) {
  if (lang == check::Lang::Ja)
    return "使い方: setupmedium [--lang ja|en] [--setup <SETUP.EXE>] [--force] [--strict] <製品のフォルダ> <出力先のフォルダ>\n"
           "       setupmedium [...] --package <フォルダ> --id <発行元.パッケージ> --url <zip の https アドレス>\n"
           "                   [--license <文>] --description <文> <製品のフォルダ> <出力先のフォルダ>\n"
           "\n"
           "製品のフォルダの SETUP.INI を setup と同じように読み、SETUP.INI、説明書、[CopyFile] の項目が\n"
           "指すファイルと [CopyFolder] のフォルダのツリー（空のフォルダも。リンクは除く）を出力先に\n"
           "コピーして配布媒体を作ります。名前が「_」で終わる項目は、「_」を 1 文字に\n"
           "置き換えた名前の元のファイルを圧縮して作ります。SETUP.EXE を加えたあと、setupcheck と同じ検査を\n"
           "して結果を表示します。\n"
           "\n"
           "  --lang ja|en     表示の言語（既定は ja）\n"
           "  --setup <file>   媒体に入れるセットアッププログラム（既定はこのプログラムの隣の setup.exe、\n"
           "                   ビルドのフォルダではそのビルドの setup.exe、次にリリース版 win64-release のもの）\n"
           "  --force          空でない出力先の中身を消してから作る\n"
           "  --package <dir>  媒体を作ったあと、空のフォルダ <dir> に媒体の zip とその SHA-256、winget の\n"
           "                   マニフェスト（manifests/...）、Intune の intune.json を作る。スクリプトに\n"
           "                   [Product] の Version と Publisher が必要\n"
           "  --id <id>        winget のパッケージ識別子（発行元.パッケージ）\n"
           "  --url <url>      zip を置く https のアドレス（winget がダウンロードする）\n"
           "  --license <文>   winget の License（既定は Proprietary）\n"
           "  --description <文> winget の ShortDescription と Intune の説明\n"
           "  --strict         警告も失敗とする（終了コード 1）\n"
           "  --help           この説明を表示する\n"
           "\n"
           "終了コード: 0 媒体ができて誤りなし（--strict がなければ警告はあってよい）、1 誤りあり（--strict では警告も。--package では [Product] の不足も）、\n"
           "2 製品のフォルダ・SETUP.INI・セットアッププログラムを読めない、オプションが正しくない、\n"
           "出力先を使えない、または書き込めない\n";
  // The default license is spelled out in both texts, while the package code takes it from
  // kDefaultLicense; a change of that constant has to be carried over here by hand. The same goes
  // for the exit codes, which are plain text and not tied to the values that the program returns.
  return "usage: setupmedium [--lang ja|en] [--setup <SETUP.EXE>] [--force] [--strict] <product folder> <output folder>\n"
         "       setupmedium [...] --package <folder> --id <Publisher.Package> --url <https address of the zip>\n"
         "                   [--license <text>] --description <text> <product folder> <output folder>\n"
         "\n"
         "Reads the product folder's SETUP.INI as setup reads it and makes a distribution medium in the\n"
         "output folder: SETUP.INI, the read-me, every file that the [CopyFile] entries name and the folder\n"
         "trees of the [CopyFolder] entries (empty folders too, links left out). An entry\n"
         "whose name ends in \"_\" is made by compressing the original whose name has one character in\n"
         "place of that \"_\". Then it adds SETUP.EXE and checks the medium as setupcheck does.\n"
         "\n"
         "  --lang ja|en     language of the output (default ja)\n"
         "  --setup <file>   the setup program for the medium (default: setup.exe next to this program; in a\n"
         "                   build folder, the setup.exe of that build, then the one of win64-release)\n"
         "  --force          empty an output folder that is not empty first\n"
         "  --package <dir>  after the medium, make in the empty folder <dir> the medium as a zip with its\n"
         "                   SHA-256, winget's manifests (manifests/...) and Intune's intune.json; the\n"
         "                   script must name [Product] Version and Publisher\n"
         "  --id <id>        winget's package identifier (Publisher.Package)\n"
         "  --url <url>      the https address where the zip will lie (winget downloads it from there)\n"
         "  --license <text> winget's License (default Proprietary)\n"
         "  --description <text> winget's ShortDescription and Intune's description\n"
         "  --strict         warnings fail the run too (exit code 1)\n"
         "  --help           show this text\n"
         "\n"
         "Exit code: 0 medium made without errors (warnings allowed unless --strict), 1 errors (with --strict,\n"
         "warnings too; with --package, also what\n"
         "[Product] lacks), 2 the product folder, its SETUP.INI or the setup program cannot be read, an option\n"
         "is wrong, or an output folder cannot be used or written\n";
}

}  // namespace medium
