/*
 * Holds what the checker says, in Japanese and in English, and puts a finding's arguments into it.
 * A finding carries a code and arguments: MessageOf looks the code up in Catalogue, picks the
 * language and lets FillArguments replace the marks. Fatal conditions have no entry there;
 * FatalMessage builds their text from the result's paths, and FatalCode gives their name.
 * ReadLangOption turns the command line's option into the Lang that the text functions take. The
 * catalogue's texts must keep to the syntax that FillArguments reads: one digit after the opening
 * mark, and a closing mark of the same kind.
 */
#include "tools/check/messages.h"

#include <map>
#include <string_view>

namespace check {
namespace {

// One message in both languages. The two texts share one argument list, so a number must mean the
// same argument in both, though the order may differ: "value-cut" names {3} before {2} in Japanese
// and {2} before {3} in English.
struct Texts {
  const char* ja;
  const char* en;
};

// Messages by code. "{0}", "{1}", … stand for the finding's arguments; a part between
// "{?n" and "?}" appears only when argument n is not empty, one between "{!n" and "!}"
// only when it is.
const std::map<std::string_view, Texts>& Catalogue() {
  // Built once, at the first call, and shared by all later ones. The keys are views of string
  // literals, which live as long as the program, so nothing here needs to own them. A new code
  // needs both texts, and its argument numbers must follow the order in which the code that makes
  // the finding fills `args`; nothing checks that the two agree. An argument number that the
  // finding does not supply leaves a gap in the message and raises no error.
  static const std::map<std::string_view, Texts> texts = {
      // errors
      {"missing-source",
       {"{0}: コピー元のファイル {1} が媒体のフォルダにありません。setup はこの項目を何も言わずに飛ばします",
        "{0}: the file {1} is not in the medium folder; setup skips this entry without a word"}},
      {"not-lz",
       {"{0}: {1} は名前が「_」で終わりますが LZ 圧縮のファイルではありません（setupcompress で圧縮してください）",
        "{0}: {1} ends in \"_\" but is not an LZ-compressed file (compress it with setupcompress)"}},
      {"readme-missing",
       {"[Readme] File: 説明書 {0} が媒体のフォルダにありません。説明書は表示されません",
        "[Readme] File: the read-me {0} is not in the medium folder; no read-me is shown"}},
      {"execute-not-installed",
       {"{0}: {1} はインストールでコピーされるファイルではありません。終了時に何も開かれません",
        "{0}: {1} is not a file that the install copies; nothing is opened at the end"}},
      {"value-cut",
       {"[{0}] {1}: 値が {3} で {2} 単位あります。setup は先頭の 254 単位までしか読みません",
        "[{0}] {1}: the value is {2} units of {3} long; setup reads only its first 254"}},
      {"bad-bytes",
       {"{!1この行には {0} として正しくないバイトがあります。その文字は化けて読まれます!}"
        "{?1[Readme] File: 説明書 {1} の {2} 行目には {0} として正しくないバイトがあります。説明書ではその文字が化けて表示されます?}",
        "{!1this line holds bytes that are not valid {0}; setup reads them as garbled characters!}"
        "{?1[Readme] File: line {2} of the read-me {1} holds bytes that are not valid {0}; the read-me shows them as "
        "garbled characters?}"}},
      {"utf8-no-bom",
       {"{?1[Readme] File: 説明書 ?}{0} が BOM のない UTF-8 で保存されています。setup はこれを Shift-JIS として読むため、日本語が化けます。"
        "Shift-JIS か BOM 付きの UTF-8 で保存してください",
        "{?1[Readme] File: the read-me ?}{0} is UTF-8 without a byte-order mark; setup reads it as Shift-JIS and garbles every non-ASCII "
        "text. Save it as Shift-JIS, or as UTF-8 with a byte-order mark"}},
      {"bad-entry-key",
       {"{0}: 「{1}」は「アプリケーションの追加と削除」の項目のキー名になりません（空、空白だけ、「\\」を含む、"
        "または「.」か「..」です）。インストールは代わりに {2} という名前を使います{?3（「TollikSetup-」と、"
        "インストール先のフォルダ {3} から求めた番号）?}",
        "{0}: \"{1}\" cannot name the Add/Remove Programs entry (it is empty or blank, holds \"\\\", or is \".\" or "
        "\"..\"); the install names the entry {2} instead{?3 (\"TollikSetup-\" and a number derived from the target "
        "folder {3})?}"}},
      {"tree-missing",
       {"{0}: 媒体のフォルダに {1} というフォルダがありません。setup はこの項目を失敗として報告します",
        "{0}: there is no folder {1} in the medium folder; setup reports this entry as failed"}},
      {"tree-no-folder",
       {"{0}: {1} は媒体のフォルダの下のフォルダを指していません（トークンの後にフォルダ名が必要で、「.」「..」は使えません）",
        "{0}: {1} names no folder below the medium folder (a folder name must follow the token, without \".\" or "
        "\"..\")"}},
      {"tree-comma",
       {"{0}: {1} は名前に「,」を含みます。アンインストール記録に載せられないため、setup はコピーせず失敗として報告します",
        "{0}: {1} has a comma in its name; the uninstall record cannot list it, so setup does not copy it and "
        "reports it as failed"}},
      {"name-trailing-dot",
       {"{0}: {1} は名前が「.」か空白で終わります。Windows はその文字を落とした別の名前で開くため、setup はインストールせず"
        "失敗として報告します。名前を変えてください",
        "{0}: the name of {1} ends in a dot or a blank; Windows would open it under another name without them, so "
        "setup does not install it and reports it as failed. Rename it"}},
      {"delete-shared",
       {"{0}: {1} は Windows や他の製品と共有するキーです。アンインストールはこのキーを丸ごとは削除せず、"
        "この製品のインストールが書いた値と、この製品が作って空になったキーだけを消します。キーが残ると失敗の一覧に載ります",
        "{0}: {1} is a key that Windows or other products share; the uninstall never deletes it whole, only the "
        "values that this product's installs wrote there and the keys that it created and that are then empty. "
        "A key that stays is listed as a failure"}},
      {"bad-platform",
       {"[Product] Platform: 「{0}」は x86 でも x64 でもありません。setup は x86（32 ビットのビュー）としてインストールします",
        "[Product] Platform: \"{0}\" is neither x86 nor x64; setup installs as for x86 (the 32-bit view)"}},
      {"icon-no-token",
       {"{0}: {1} にはパスのトークン（(App) など）がありません。「アプリケーションの追加と削除」にはアンインストーラの"
        "アイコンが出ます",
        "{0}: {1} has no path token such as (App); Add/Remove Programs shows the uninstaller's icon instead"}},
      // warnings
      {"token-case",
       {"{0}: {1} はトークンではありません（大文字と小文字を区別します。{2} と書いてください）"
        "{?3。書かれたままでは {3} という、setup を実行したフォルダからの相対パスになり、インストールするどのフォルダでもありません?}"
        "{?4。書かれたままでは、ショートカットはスタートメニューの「プログラム」に {4} として作られます?}"
        "{?5。書かれたままでは、キーは {5} になります?}",
        "{0}: {1} is not a token: letter case counts (write {2})"
        "{?3; as written, it is {3}, a path relative to the folder that setup runs in and no folder of the install?}"
        "{?4; as written, the link is made in the Start menu's Programs folder as {4}?}"
        "{?5; as written, the key is {5}?}"}},
      {"token-backslash",
       {"{0}: {1} の後に「\\」がありません（{1}\\{2} と書いてください）{?3。既定のフォルダが {3} になります?}",
        "{0}: no backslash after {1} (write {1}\\{2}){?3; the folder offered becomes {3}?}"}},
      {"no-token",
       {"{0}: {1} にはパスのトークン（(App) など）がありません。setup は先頭の 5 文字で区切り {2} とします",
        "{0}: {1} has no path token such as (App); setup cuts it after its fifth character and makes {2} of it"}},
      {"unknown-token",
       {"{0}: {1} はここで使えるトークンではありません（使えるのは {2}）"
        "{?3。書かれたままでは {3} という、setup を実行したフォルダからの相対パスになり、インストールするどのフォルダでもありません?}"
        "{?4。書かれたままでは、ショートカットはスタートメニューの「プログラム」に {4} として作られます?}"
        "{?5。書かれたままでは、キーは {5} になります?}",
        "{0}: {1} is not a token here (the tokens are {2})"
        "{?3; as written, it is {3}, a path relative to the folder that setup runs in and no folder of the install?}"
        "{?4; as written, the link is made in the Start menu's Programs folder as {4}?}"
        "{?5; as written, the key is {5}?}"}},
      {"value-token",
       {"{0}: データの中の {1} は展開されません。レジストリの値ではトークンはそのまま文字として書かれ、値は「{2}」になります",
        "{0}: {1} in the data is not expanded: setup writes tokens in a registry value as they stand, so the value "
        "is the text \"{2}\""}},
      {"key-range",
       {"[{0}] {1}: このキーは読まれません。番号は {2}1 から {2}{3} までで、先頭に 0 は付けません",
        "[{0}] {1}: this key is never read: the numbers run from {2}1 to {2}{3}, without leading zeros"}},
      {"key-leading-zero",
       {"[{0}] {1}: このキーは読まれません。番号の先頭に 0 は付けません{?2（{2} と書いてください）?}",
        "[{0}] {1}: this key is never read: numbers are written without leading zeros{?2 (write {2})?}"}},
      {"tree-overlap",
       {"{0}: {1} は {2}（{3} 行）でもインストールされます。後のコピーが前のものを上書きします",
        "{0}: {1} is installed by {2} (line {3}) as well; the later copy overwrites the earlier one"}},
      {"tree-link",
       {"{0}: {1} はリンク（シンボリックリンクまたは再解析ポイント）です。setup はリンクをたどらず、インストールしません",
        "{0}: {1} is a link (a symbolic link or a reparse point); setup does not follow it and does not install it"}},
      {"unknown-section",
       {"[{0}]: 知らないセクションです。setup は読みません{?1（[{1}] の書き誤りでは？）?}",
        "[{0}]: unknown section, never read{?1 (did you mean [{1}]?)?}"}},
      {"unknown-key",
       {"[{0}] {1}: 知らないキーです。setup は読みません{?2（{2} の書き誤りでは？）?}",
        "[{0}] {1}: unknown key, never read{?2 (did you mean {2}?)?}"}},
      {"no-equals",
       {"[{0}] {1}: 「=」のない行です。値にならず、後に同じ名前のキーがあってもそれは読まれません",
        "[{0}] {1}: the line has no \"=\"; it gives no value and hides a later key of this name"}},
      {"no-section",
       {"{0}: どのセクションよりも前にある行です。setup は読みません",
        "{0}: this line stands before any [section] and is never read"}},
      {"bad-header",
       {"{0}: 「]」のないセクション見出しです。無視され、後の行は前のセクションに入ります",
        "{0}: a section header without \"]\"; it is ignored and the lines after it stay in the section before"}},
      {"duplicate-section",
       {"[{0}]: 同じセクションがもう一度あります。読まれるのは最初のもの（{1} 行）だけです",
        "[{0}]: the section appears again; only the first one (line {1}) is read"}},
      {"duplicate-key",
       {"[{0}] {1}: 同じキーがもう一度あります。読まれるのは最初のもの（{2} 行）だけです",
        "[{0}] {1}: the key appears again; only the first one (line {2}) is read"}},
      {"registry-no-name",
       {"{0}: {1} がないため、この項目は書き込まれません（名前のない既定値は設定できません）",
        "{0}: there is no {1}, so nothing is written for this entry (the unnamed default value cannot be set)"}},
      {"registry-no-key",
       {"{0}: {1} がないため、この行は読まれません",
        "{0}: there is no {1}, so this line is never read"}},
      {"shortcut-no-target",
       {"{0}: {1} がないため、この行は読まれません",
        "{0}: there is no {1}, so this line is never read"}},
      {"folder-order",
       {"[MakeFolder] {0}: {1} が親フォルダ（{2}、{3} 行）より前にあります。フォルダは 1 階層ずつ作るため、作成に失敗します",
        "[MakeFolder] {0}: {1} comes before its parent folder ({2}, line {3}); folders are made one level at a time, "
        "so this one fails"}},
      {"folder-parent-missing",
       {"[MakeFolder] {0}: 親フォルダ {2} はスクリプトで作られず、インストール先でもありません。1 階層しか作らないため、{1} の作成に失敗します",
        "[MakeFolder] {0}: its parent {2} is neither made by the script nor the target folder; setup makes one "
        "level only, so {1} fails"}},
      {"file-folder-missing",
       {"{0}: コピー先のフォルダ {1} は [MakeFolder] で作られません。コピーに失敗します",
        "{0}: the folder {1} is not made by [MakeFolder]; the copy fails"}},
      {"duplicate-destination",
       {"{0}: コピー先 {1} が {2}（{3} 行）と同じです。後のコピーが前のものを上書きします",
        "{0}: the destination {1} is the same as that of {2} (line {3}); the later copy overwrites the earlier one"}},
      {"no-entry-key",
       {"[Title] UnSetupKey がありません。「アプリケーションの追加と削除」のキー名はタイトル「{0}」になります。"
        "同じ名前で別のフォルダーに入った製品があると、その登録は残し、このインストールは「{0} (2)」などの名前で登録します",
        "[Title] names no UnSetupKey: the Add/Remove Programs key is named after the title \"{0}\". Where another "
        "product in another folder has that entry, it stays, and this install registers as \"{0} (2)\" or the like"}},
      {"delete-root",
       {"{0}: {1} はルートキーだけです。アンインストールはルートキーを削除しないので、この項目は何もしません",
        "{0}: {1} is a root key alone; the uninstall never deletes a root key, so this entry does nothing"}},
      {"bad-integer",
       {"{0}: {1} は 32 ビットの整数ではありません。0 が書き込まれます",
        "{0}: {1} is not a 32-bit integer; 0 is written"}},
      {"file-option",
       {"{0}: {1} はオプションではありません（オプションは ,/F ,/C ,/L のどれかで、その後ろは無視されます）",
        "{0}: {1} is not an option (an option is one of ,/F ,/C ,/L, and anything after it is ignored)"}},
      {"lz-no-name",
       {"{0}: 圧縮ファイル {1} には元の名前の最後の文字が記録されていません（setupcompress で圧縮し直してください）",
        "{0}: the compressed file {1} does not store the last character of its name (compress it again with "
        "setupcompress)"}},
      {"no-setup-exe",
       {"媒体のフォルダに SETUP.EXE がありません。アンインストール用のプログラムがインストールされません",
        "SETUP.EXE is not in the medium folder; the uninstaller is not installed"}},
      {"execute-outside",
       {"{0}: {1} はインストールされるファイルの外にあります。利用者のシステムにあるか確かめてください",
        "{0}: {1} lies outside the installed files; make sure that it exists on the user's system"}},
      {"shortcut-not-installed",
       {"{0}: {1} はインストールでコピーされるファイルではありません。ショートカットの先に何もありません",
        "{0}: {1} is not a file that the install copies; the shortcut points at nothing"}},
      {"system-architecture",
       {"{0}: {1} は {2} のライブラリですが、Platform={3} なので (Sys) は {4} です。{2} のプログラムはそこから"
        "ライブラリを読み込みません（[Product] Platform を直すか、{3} のライブラリを入れてください）",
        "{0}: {1} is an {2} library, but with Platform={3} (Sys) is {4}, where {2} programs do not load libraries "
        "from (set [Product] Platform, or ship the {3} library)"}},
      {"registry-view",
       {"{0}: {1} は 64 ビットのプログラムですが、Platform は x86 です。(Local) の値（{2} 行など）は 32 ビットの"
        "ビュー（SOFTWARE\\WOW6432Node の下）に書かれ、64 ビットのプログラムからは見えません。64 ビットの製品なら"
        " [Product] に Platform=x64 と書いてください",
        "{0}: {1} is a 64-bit program, but Platform is x86: the (Local) values (line {2} and any others) go to the "
        "32-bit view (below SOFTWARE\\WOW6432Node), which 64-bit programs do not read. For a 64-bit product, write "
        "Platform=x64 in [Product]"}},
      {"target-deep",
       {"[DefaultFolder] Folder: 既定のフォルダ {0} は 2 階層以上の深さです。setup は 1 階層しか作らないため、"
        "{1} がないとインストールできません",
        "[DefaultFolder] Folder: the folder offered, {0}, lies more than one level deep; setup makes one level only, "
        "so the install stops unless {1} exists"}},
      {"target-unprotected",
       {"[DefaultFolder] Folder: 既定のフォルダ {0} は Program Files（{1}）にも Windows のフォルダにもありません。"
        "そこでは管理者でない利用者がファイルを変えられることがあります。setup は自分で作るフォルダには Program Files "
        "と同じ権限を与えますが、すでにあるフォルダの権限は変えません",
        "[DefaultFolder] Folder: the folder offered, {0}, lies neither below Program Files ({1}) nor below the Windows "
        "folder, where users other than administrators may be able to change files; setup gives a folder that it makes "
        "the rights of Program Files, but leaves the rights of a folder that is there already"}},
      // warnings for deployment through package channels and fleet tools
      {"no-version",
       {"[Product] Version がありません。「アプリケーションの追加と削除」の項目にバージョン（DisplayVersion）が入らず、"
        "winget や配布ツールはインストール済みの版を見分けられません（setupmedium --package はこれを必要とします）",
        "[Product] names no Version: the Add/Remove Programs entry gets no DisplayVersion, by which winget and "
        "deployment tools tell the installed version (setupmedium --package needs it)"}},
      {"no-publisher",
       {"[Product] Publisher がありません。「アプリケーションの追加と削除」の項目に発行元（Publisher）が入らず、"
        "winget や配布ツールは製品を見つけにくくなります（setupmedium --package はこれを必要とします）",
        "[Product] names no Publisher: the Add/Remove Programs entry gets no Publisher, by which winget and "
        "deployment tools match the product (setupmedium --package needs it)"}},
      {"registry-current-user",
       {"{0}: {1} の {2} は HKEY_CURRENT_USER の値です。配布ツールがシステム アカウントでインストールすると、"
        "値はそのアカウントのハイブに書かれ、利用者には見えません。製品の初回起動時に書くか、(Local) に置いてください",
        "{0}: {2} of {1} is a value below HKEY_CURRENT_USER; when a deployment tool installs as the system account "
        "it lands in that account's own hive, which no user sees. Let the product write it at its first start, or "
        "put it below (Local)"}},
  };
  return texts;
}

}  // namespace

// Copies the text byte by byte and acts only on the marks. That is sound for UTF-8, as no byte of
// a non-ASCII character equals "{". Arguments are appended to the output and not scanned again, so
// a path that itself contains "{1}" comes out as it is. With the arguments {"Titel", "Title"},
// "[{0}]{?1 (did you mean [{1}]?)?}" becomes "[Titel] (did you mean [Title]?)"; without the second
// argument it becomes "[Titel]".
std::string FillArguments(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test for i + 2 makes sure that the digit after the mark exists before it is read. At the
    // end of the text compare sees fewer than two characters and finds them unequal, so it needs
    // no check of its own.
    if ((text.compare(i, 2, "{?") == 0 || text.compare(i, 2, "{!") == 0) && i + 2 < text.size()) {
      // "{?" asks for an argument that is there, "{!" for one that is missing or empty; the rest
      // of the branch treats the two alike and compares with this flag.
      const bool given = text[i + 1] == '?';
      // One character is read as the number, so arguments 0 to 9 can be named. A character below
      // "0" wraps round to a huge index and counts as an argument that was not given.
      std::size_t n = static_cast<std::size_t>(text[i + 2] - '0');
      // Looks for the first closing mark of the same kind. A part therefore cannot hold another
      // part of its own kind: the inner closing mark would end the outer part. A lone "?" inside
      // is harmless, as in "?)?}", because only "?" directly followed by "}" matches.
      std::size_t end = text.find(given ? "?}" : "!}", i);
      // Without a closing mark there is no telling where the part ends, so the result stops here
      // and the rest of the text is dropped.
      if (end == std::string_view::npos) break;
      // An argument beyond the end of the list is treated like an empty one. A finding may
      // therefore leave out trailing arguments, but must pass "" for one in the middle to keep the
      // numbers after it right.
      const bool filled = n < args.size() && !args[n].empty();
      // The body starts after the three characters of the opening mark and goes through the same
      // function, so that "{n}" inside it is replaced too. "bad-bytes" uses both kinds side by
      // side: with the encoding alone the "{!1" part stays, for a line of the script; with a
      // read-me's name as argument 1 only the "{?1" part stays.
      if (filled == given) out += FillArguments(text.substr(i + 3, end - i - 3), args);
      // Moves to the "}" of the closing mark; the loop's own step then goes past it.
      i = end + 1;
    } else if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      // The condition above has already made sure of a digit, so n is 0 to 9 here.
      std::size_t n = static_cast<std::size_t>(text[i + 1] - '0');
      // A number without an argument vanishes from the text instead of staying visible as "{n}".
      if (n < args.size()) out += args[n];
      // Stops on the "}", which the loop's step passes.
      i += 2;
    } else {
      // A brace that starts none of the marks is ordinary text and lands here with everything
      // else.
      out += text[i];
    }
  }
  return out;
}

// Meant to be called for one argument after another, with i a valid index. True means that the
// argument was used up, even if its value was wrong, so the caller has to look at `bad` as well.
// On success i stands on the last argument used: for {"--lang", "en", "x"} it goes from 0 to 1,
// and the caller's own step leads on to "x".
bool ReadLangOption(const std::vector<std::string>& args, std::size_t& i, Lang& lang, bool& bad) {
  // Refers to the element that i named on entry; moving i below does not change it.
  const std::string& a = args[i];
  std::string language;
  if (a == "--lang" && i + 1 < args.size()) {
    // Reached only when a value follows. A "--lang" at the very end is not taken as this option,
    // and the function returns false for it. The next argument is taken whatever it looks like, so
    // "--lang --json" gives the language "--json", which is unknown.
    language = args[++i];
  } else if (a.starts_with("--lang=")) {
    // 7 is the length of "--lang=". Nothing after it gives an empty language, which is unknown
    // too.
    language = a.substr(7);
  } else {
    // Neither i, lang nor bad has been touched at this point, so the caller can try the same
    // argument as something else.
    return false;
  }
  // Compared letter for letter: "EN" is unknown.
  if (language == "en") {
    lang = Lang::En;
  } else if (language == "ja") {
    lang = Lang::Ja;
  } else {
    // Set here and never cleared, so one flag, false at the start, can serve a whole command line.
    // lang keeps its earlier value, which is also how the caller's default survives when the
    // option is absent.
    bad = true;
  }
  return true;
}

// The code alone picks the message; the finding's severity and line are not part of the text, and
// RenderText and RenderJson write them beside it.
std::string MessageOf(const Finding& finding, Lang lang) {
  auto it = Catalogue().find(finding.code);
  if (it == Catalogue().end()) return {};
  // Any language but Ja gets the English text.
  return FillArguments(lang == Lang::Ja ? it->second.ja : it->second.en, finding.args);
}

// The order is that of the map, sorted by code and not as the catalogue is written: "bad-bytes"
// comes first, though "missing-source" heads the list.
std::vector<std::string> FindingCodes() {
  std::vector<std::string> codes;
  // Copies each key into a string of its own, so the result does not depend on the catalogue.
  for (const auto& [code, texts] : Catalogue()) codes.emplace_back(code);
  return codes;
}

// These names go into the JSON output, where a script may compare them, so they do not follow the
// language and should outlast a change of wording in FatalMessage.
const char* FatalCode(Fatal fatal) {
  switch (fatal) {
    case Fatal::FolderMissing: return "folder-missing";
    case Fatal::ScriptMissing: return "script-missing";
    case Fatal::ScriptUnreadable: return "script-unreadable";
    case Fatal::ScriptEmpty: return "script-empty";
    case Fatal::ScriptBinary: return "script-binary";
    // None has no name and falls through to "". The switch has no default, so a compiler that
    // warns of unhandled enumerators points here when Fatal gains a value.
    case Fatal::None: break;
  }
  return "";
}

// Takes the whole result because the cases name different things: a missing folder or script is
// described by r.folder, while the cases about the script's content or reading give r.scriptPath.
// Those fields must be filled in even though the check itself failed.
std::string FatalMessage(Fatal fatal, const CheckResult& r, Lang lang) {
  const bool ja = lang == Lang::Ja;
  switch (fatal) {
    case Fatal::FolderMissing:
      return ja ? "フォルダ " + r.folder + " がありません" : "there is no folder " + r.folder;
    case Fatal::ScriptMissing:
      return ja ? "フォルダ " + r.folder + " に SETUP.INI がありません" : "there is no SETUP.INI in " + r.folder;
    case Fatal::ScriptUnreadable:
      return ja ? r.scriptPath + " を読めません" : "cannot read " + r.scriptPath;
    case Fatal::ScriptEmpty:
      return ja ? r.scriptPath + " は空です（セクションもキーもありません）"
                : r.scriptPath + " is empty (no section, no key)";
    // UTF-16 stores each ASCII character with a zero byte, so such a script without its byte-order
    // mark is full of NULs and looks like a binary file. That is why the message names the mark.
    case Fatal::ScriptBinary:
      return ja ? r.scriptPath +
                      " はテキストファイルではありません（NUL 文字を含みます。UTF-16 なら先頭に BOM FF FE が必要です）"
                : r.scriptPath +
                      " is not a text file (it holds NUL characters; a UTF-16 file must start with the mark FF FE)";
    // A result that is not fatal gives an empty text.
    case Fatal::None: break;
  }
  return {};
}

// The option list and the exit codes are written out twice, once per language, and must change
// together. The codes have to match ExitCodeOf in report.cpp: 2 for a fatal result, 1 for errors
// or, with --strict, for warnings, and 0 otherwise. The default language named here is not set in
// this function.
std::string UsageText(Lang lang) {
  if (lang == Lang::Ja)
    return "使い方: setupcheck [--lang ja|en] [--json] [--strict] <媒体のフォルダ または SETUP.INI>\n"
           "\n"
           "媒体のフォルダの SETUP.INI とその隣のファイルを setup と同じように読み、\n"
           "誤り・警告（スクリプトの行番号つき）と、インストールとアンインストールの内容を表示します。\n"
           "\n"
           "  --lang ja|en  表示の言語（既定は ja）\n"
           "  --json        JSON で出力する\n"
           "  --strict      警告も失敗とする（終了コード 1）\n"
           "  --help        この説明を表示する\n"
           "\n"
           "終了コード: 0 誤りなし（--strict がなければ警告はあってよい）、1 誤りあり（--strict では警告も）、\n"
           "2 フォルダまたはスクリプトを読めない\n";
  // Both texts end in a line break, so they can be written as they are.
  return "usage: setupcheck [--lang ja|en] [--json] [--strict] <medium folder or its SETUP.INI>\n"
         "\n"
         "Reads the medium's SETUP.INI and the files next to it as setup reads them, and reports\n"
         "errors and warnings (with the script's line numbers) and what the install and the\n"
         "uninstall would do.\n"
         "\n"
         "  --lang ja|en  language of the output (default ja)\n"
         "  --json        write JSON\n"
         "  --strict      warnings fail the check too (exit code 1)\n"
         "  --help        show this text\n"
         "\n"
         "Exit code: 0 no error (warnings allowed unless --strict), 1 errors (with --strict, warnings too),\n"
         "2 the folder or the script cannot be read\n";
}

}  // namespace check
