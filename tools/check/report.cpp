/*
 * Turns a CheckResult into a report for people, into one JSON object, or into an exit code.
 * RenderText writes the findings and then the summary through WriteInstall, WriteUninstall and
 * WriteStays, which share one TextWriter that gathers the text and picks the language. RenderJson
 * writes through Json, which places the commas, and leaves the summary to JsonSummary. Both
 * reports take their lists of files from FilesWith, so they agree on each file's fate. A fatal
 * result ends either report before the summary.
 */
#include "tools/check/report.h"

#include <cstdint>
#include <set>

#include "setup/script/mapstring.h"
#include "setup/script/textcodec.h"

namespace check {
namespace {

// Cuts at either kind of slash: "cd/SETUP.INI" gives "SETUP.INI". The findings are prefixed with
// this short name.
std::string ScriptName(const CheckResult& r) {
  std::size_t cut = r.scriptPath.find_last_of("/\\");
  return cut == std::string::npos ? r.scriptPath : r.scriptPath.substr(cut + 1);
}

// The names in the JSON output, independent of the language.
const char* PlaceCode(Place place) {
  switch (place) {
    case Place::Desktop: return "desktop";
    case Place::Startup: return "startup";
    case Place::SendTo: return "send-to";
    // The start menu shares the final return, so that the function returns a name on every path.
    case Place::StartMenu: break;
  }
  return "start-menu";
}

// The JSON name of what the uninstall does with a file; "delete" is also the answer for a value
// that no case names.
const char* FateCode(FileFate fate) {
  switch (fate) {
    case FileFate::Ask: return "ask";
    case FileFate::Keep: return "keep";
    case FileFate::KeepLibrary: return "keep-library";
    case FileFate::Delete: break;
  }
  return "delete";
}

// The installed files by their fate, each destination once.
std::vector<std::string> FilesWith(const Summary& s, FileFate fate) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  // Destinations are compared in upper case, as Windows ignores letter case, but listed as first
  // written. The fate is tested before the insert, so `seen` holds only files of the wanted fate:
  // a destination that occurs with two fates shows up in both lists.
  auto take = [&](const std::string& destination, FileFate f) {
    if (f == fate && seen.insert(tol::MapString(destination, tol::kMapUpperCase)).second) paths.push_back(destination);
  };
  // Trees go before single files, so the order is not that of the script's lines.
  for (const auto& t : s.trees)
    for (const auto& f : t.files) take(f.destination, f.fate);
  for (const auto& f : s.files) take(f.destination, f.fate);
  return paths;
}

// ---- text -------------------------------------------------------------------------------

class TextWriter {
 public:
  // The language is fixed for the whole report; each text is passed in both forms and T picks one,
  // so no writer function needs a Lang.
  explicit TextWriter(Lang lang) : ja_(lang == Lang::Ja) {}
  const char* T(const char* ja, const char* en) const { return ja_ ? ja : en; }
  bool Ja() const { return ja_; }
  std::string Line(int line) const { return ja_ ? std::to_string(line) + "行: " : "line " + std::to_string(line) + ": "; }
  // Adds the line break itself; callers pass lines without one.
  void Put(const std::string& text) { out_ += text + "\n"; }
  // The two blanks here and the four that the items get make up the report's indentation.
  void Heading(const char* ja, const char* en, std::size_t count) {
    Put(std::string("  ") + T(ja, en) + " (" + std::to_string(count) + ")");
  }
  void List(const char* ja, const char* en, const std::vector<std::string>& items) {
    // An empty list leaves no trace, not even a heading with (0).
    if (items.empty()) return;
    Heading(ja, en, items.size());
    for (const auto& item : items) Put("    " + item);
  }
  // Moves the text out, so it has to be the last call on the writer.
  std::string Take() { return std::move(out_); }

 private:
  bool ja_;
  std::string out_;
};

void WriteInstall(TextWriter& w, const Summary& s) {
  // The folder's name stands between two pieces of text because the word order differs: English
  // puts "assuming Windows in" before it, Japanese needs a piece after it as well.
  w.Put(std::string("== ") + w.T("インストールの内容", "What the install does") + " (" +
        w.T("Windows フォルダを ", "assuming Windows in ") + s.windowsFolder + w.T(" として", "") + ")");
  w.Put(std::string("  ") + w.T("タイトル: ", "title: ") + s.setupTitle + " / " + s.unSetupTitle);
  if (!s.readmeFile.empty())
    w.Put(std::string("  ") + w.T("説明書: ", "read-me: ") + s.readmeFile +
          (s.readmeTitle.empty() ? "" : " (" + s.readmeTitle + ")"));
  w.Put(std::string("  ") + w.T("既定のインストール先: ", "target folder offered: ") + s.targetFolder);

  if (!s.folders.empty()) {
    w.Heading("フォルダの作成", "folders made", s.folders.size());
    for (const auto& f : s.folders) w.Put("    " + w.Line(f.line) + f.path);
  }
  if (!s.files.empty()) {
    w.Heading("ファイルのコピー", "files copied", s.files.size());
    for (const auto& f : s.files) {
      std::string text = "    " + w.Line(f.line) + f.source + " -> " + f.destination;
      if (f.compressed) text += w.T("（展開）", " (expanded)");
      if (!f.option.empty()) text += " " + f.option;
      w.Put(text);
    }
  }
  if (!s.trees.empty()) {
    w.Heading("フォルダごとのコピー", "folder trees copied", s.trees.size());
    for (const auto& t : s.trees) {
      // Adds one for the tree's own top folder, so a tree with an empty folder list reads "1
      // folders" and one with two entries "3 folders".
      const std::string counts = std::to_string(t.folders.size() + 1) + w.T(" フォルダ、", " folders, ") +
                                 std::to_string(t.files.size()) + w.T(" ファイル、", " files, ") +
                                 std::to_string(t.bytes) + w.T(" バイト", " bytes");
      w.Put("    " + w.Line(t.line) + t.source + " -> " + t.destination + " (" + counts + ")" +
            (t.option.empty() ? "" : " " + t.option));
      for (const auto& f : t.files)
        w.Put("      " + f.source + " -> " + f.destination + (f.compressed ? w.T("（展開）", " (expanded)") : ""));
    }
  }
  struct PlaceText {
    Place place;
    const char* ja;
    const char* en;
  };
  // Sets the order of the groups. A place that is missing here would drop its shortcuts from the
  // text report without notice, as the loop below looks only for the places listed.
  const PlaceText places[] = {{Place::Desktop, "ショートカット: デスクトップ", "shortcuts on the desktop"},
                              {Place::StartMenu, "ショートカット: スタートメニュー", "shortcuts in the Start menu"},
                              {Place::Startup, "ショートカット: スタートアップ", "shortcuts in Startup"},
                              {Place::SendTo, "ショートカット: 送る", "shortcuts in Send To"}};
  for (const auto& p : places) {
    // Pointers into the summary, which is not changed while they are in use.
    std::vector<const Summary::Shortcut*> here;
    for (const auto& sc : s.shortcuts)
      if (sc.place == p.place) here.push_back(&sc);
    if (here.empty()) continue;
    w.Heading(p.ja, p.en, here.size());
    for (const auto* sc : here) w.Put("    " + w.Line(sc->line) + sc->name + ".lnk -> " + sc->target);
  }
  if (!s.shortcuts.empty())
    w.Put(std::string("    ") + w.T("（場所のトークンのあるものは、利用者がその場所を選んだときだけ作られます）",
                                     "(a shortcut with a place token is made only when the user ticks that place)"));
  if (!s.registry.empty()) {
    w.Heading("レジストリの値", "registry values", s.registry.size());
    // Strings are put in quotes and integers are not, which tells the text "1" from the number 1.
    for (const auto& v : s.registry)
      w.Put("    " + w.Line(v.line) + v.key + "  " + v.name + " = " + (v.integer ? v.data : "\"" + v.data + "\"") +
            (v.integer ? w.T("（整数）", " (integer)") : w.T("（文字列）", " (string)")));
  }
  if (!s.executeFile.empty())
    w.Put(std::string("  ") + w.T("終了後に開くファイル: ", "opened at the end: ") + s.executeFile);
}

// Declared ahead because WriteUninstall ends by calling it.
void WriteStays(TextWriter& w, const Summary& s);

void WriteUninstall(TextWriter& w, const Summary& s) {
  const Summary::Uninstall& u = s.uninstall;
  w.Put(std::string("== ") + w.T("アンインストールで削除されるもの", "What the uninstall removes"));
  std::vector<std::string> files = FilesWith(s, FileFate::Delete);
  // The record file is not among the installed files of the summary, so it is added by hand;
  // JsonSummary does the same.
  files.push_back(u.recordFile);
  w.List("ファイル", "files", files);
  // These files are listed again by WriteStays, since the user's answer decides whether they go or
  // stay.
  w.List("確認してから削除するファイル (,/C)", "files deleted when the user agrees (,/C)", FilesWith(s, FileFate::Ask));
  std::vector<std::string> links;
  // The uninstall's list names each link once, though several script lines may make it. The place
  // is part of the key, so a link of the same name on the desktop and in the Start menu counts as
  // two.
  std::set<std::string> seen;
  for (const auto& sc : s.shortcuts)
    if (seen.insert(std::to_string(static_cast<int>(sc.place)) + tol::MapString(sc.name, tol::kMapUpperCase)).second)
      links.push_back(std::string(w.T(sc.place == Place::Desktop   ? "デスクトップ\\"
                                      : sc.place == Place::Startup ? "スタートアップ\\"
                                      : sc.place == Place::SendTo  ? "送る\\"
                                                                   : "スタートメニュー\\",
                                      sc.place == Place::Desktop   ? "Desktop\\"
                                      : sc.place == Place::Startup ? "Startup\\"
                                      : sc.place == Place::SendTo  ? "Send To\\"
                                                                   : "Start menu\\")) +
                      sc.name + ".lnk");
  w.List("作ったショートカット", "shortcuts made", links);
  // The heading promises the order of removal, so the folders must be printed as they come and not
  // sorted.
  w.List("フォルダ（空のときだけ、この順に）", "folders, when empty, in this order", u.folders);
  w.List("レジストリのキー（その下のキーと値も）", "registry keys, with everything below them", u.registryKeys);
  w.Put(std::string("  ") + w.T("「アプリケーションの追加と削除」の項目: ", "the Add/Remove Programs entry: ") + u.entryKey);

  w.Put("");
  WriteStays(w, s);
}

// What stays, and why.
void WriteStays(TextWriter& w, const Summary& s) {
  const Summary::Uninstall& u = s.uninstall;
  w.Put(std::string("== ") + w.T("アンインストールの後に残るもの", "What stays after the uninstall"));
  w.List("ファイル (,/L: 残すと指定したもの。再インストールでは上書きされます)",
         "files marked to stay (,/L; a reinstall overwrites them)", FilesWith(s, FileFate::Keep));
  w.List("ファイル (,/C: 利用者が「いいえ」と答えたとき、また無人のアンインストールでは必ず残ります)",
         "files marked ,/C, when the user answers No, and always in an unattended uninstall", FilesWith(s, FileFate::Ask));
  w.List("Windows・システムフォルダのライブラリ（,/F ,/C なし。他のプログラムも使うかもしれないため）",
         "libraries in the Windows or system folder (no ,/F or ,/C: other programs may use them)",
         FilesWith(s, FileFate::KeepLibrary));
  if (!u.keptFolders.empty()) {
    w.Heading("フォルダ（残るファイルがあるため。ウィンドウでのアンインストールでは削除の失敗として一覧に載ります）",
              "folders, as files that stay lie in them (an uninstall with the window lists each as not removed)",
              u.keptFolders.size());
    // Each entry must name at least one file: front() needs one, and size() - 1 would wrap round
    // for none. Three files give the first one's name "and 2 more"; a single file is named alone.
    for (const auto& f : u.keptFolders) {
      const std::string more = std::to_string(f.files.size() - 1);
      std::string files = f.files.front();
      if (f.files.size() > 1) files += w.Ja() ? " ほか " + more + " 個" : " and " + more + " more";
      w.Put("    " + f.path + (f.target ? w.T("（インストール先）", " (the target folder)") : "") +
            (w.Ja() ? "  " + files + " が残ります" : "  holds " + files));
    }
  }
  // Collected first, because List needs the final count for its heading.
  std::vector<std::string> values;
  for (const auto& v : s.registry)
    if (!v.removed) values.push_back(v.key + "  " + v.name);
  w.List("レジストリの値（[DeleteRegistry] のキーの外）", "registry values (outside the keys of [DeleteRegistry])", values);
  w.Put(std::string("  ") + w.T("アンインストール用プログラム（共用）: ", "the uninstaller (shared): ") + u.uninstaller);
}

// ---- JSON -------------------------------------------------------------------------------

class Json {
 public:
  // Writes text without a comma, quotes or escapes; for numbers and literals that are valid JSON
  // already.
  Json& Raw(const std::string& text) {
    out_ += text;
    return *this;
  }
  // Adds no comma, which lets Key and Value share it. Quotes, backslashes and control characters
  // must be escaped in a JSON string; other UTF-8 bytes may stand as they are.
  Json& Str(std::string_view text) {
    out_ += '"';
    // As unsigned char, the bytes of non-ASCII characters are 0x80 or more and do not fall under
    // the test for control characters below.
    for (unsigned char c : tol::SanitizeUtf8(text)) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 0xF];
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
    return *this;
  }
  Json& Key(std::string_view name) {
    Comma();
    Str(name);
    out_ += ':';
    // The value belongs to this key, so no comma may come between them.
    fresh_ = true;
    return *this;
  }
  // Takes "{" or "[" and counts as a value itself, hence the comma before it when something
  // precedes it. Nesting is not tracked: the caller must close each bracket with its match.
  Json& Open(char bracket) {
    Comma();
    out_ += bracket;
    fresh_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    out_ += bracket;
    // The closed object or array is now a finished value, and whatever follows it on the same
    // level needs a comma.
    fresh_ = false;
    return *this;
  }
  // A value in an array or after a key.
  Json& Value(std::string_view text) { return Comma().Str(text).Done(); }
  // A bool passed here would be written as 0 or 1, so Bool has to be called for it. An overload of
  // Value for bool would be a trap, as string literals convert to bool in preference to
  // string_view.
  Json& Value(int number) { return Comma().Raw(std::to_string(number)).Done(); }
  Json& Number(std::int64_t number) { return Comma().Raw(std::to_string(number)).Done(); }
  Json& Bool(bool value) { return Comma().Raw(value ? "true" : "false").Done(); }
  Json& Null() { return Comma().Raw("null").Done(); }
  Json& Strings(const std::vector<std::string>& items) {
    Open('[');
    for (const auto& item : items) Value(item);
    return Close(']');
  }
  std::string Take() { return std::move(out_); }

 private:
  // fresh_ is true at the start, after an opening bracket and after a key, the places where no
  // comma belongs. For {"a":1,"b":2} it is true before "a" and before 1, false after 1, so the key
  // "b" gets its comma, and true again before 2.
  Json& Comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
    return *this;
  }
  Json& Done() {
    fresh_ = false;
    return *this;
  }
  std::string out_;
  bool fresh_ = true;
};

// Writes one key with its object into an object that the caller has open, and closes all that it
// opens. The key names are what readers of the output depend on; the language has no influence
// here.
void JsonSummary(Json& j, const Summary& s) {
  j.Key("summary").Open('{');
  j.Key("assumedFolders").Open('{');
  j.Key("windows").Value(s.windowsFolder);
  j.Key("system").Value(s.systemFolder);
  j.Key("programFiles").Value(s.programFilesFolder);
  j.Close('}');
  j.Key("title").Open('{');
  j.Key("setup").Value(s.setupTitle);
  j.Key("unsetup").Value(s.unSetupTitle);
  j.Key("uninstallKey").Value(s.uninstallKeyName);
  j.Close('}');
  j.Key("readme");
  // Null says that there is no read-me, so a reader need not test for empty strings. executeFile
  // below follows the same rule.
  if (s.readmeFile.empty()) {
    j.Null();
  } else {
    j.Open('{');
    j.Key("file").Value(s.readmeFile);
    j.Key("title").Value(s.readmeTitle);
    j.Close('}');
  }
  j.Key("welcome").Strings(s.welcome);
  j.Key("targetFolder").Value(s.targetFolder);
  j.Key("folders").Open('[');
  for (const auto& f : s.folders) {
    j.Open('{');
    j.Key("line").Value(f.line);
    j.Key("path").Value(f.path);
    j.Close('}');
  }
  j.Close(']');
  j.Key("files").Open('[');
  for (const auto& f : s.files) {
    j.Open('{');
    j.Key("line").Value(f.line);
    j.Key("source").Value(f.source);
    j.Key("compressed").Bool(f.compressed);
    j.Key("destination").Value(f.destination);
    j.Key("option").Value(f.option);
    j.Key("uninstall").Value(FateCode(f.fate));
    j.Close('}');
  }
  j.Close(']');
  j.Key("trees").Open('[');
  for (const auto& t : s.trees) {
    j.Open('{');
    j.Key("line").Value(t.line);
    j.Key("source").Value(t.source);
    j.Key("destination").Value(t.destination);
    j.Key("option").Value(t.option);
    j.Key("bytes").Number(t.bytes);
    j.Key("folders").Strings(t.folders);
    j.Key("files").Open('[');
    for (const auto& f : t.files) {
      j.Open('{');
      j.Key("source").Value(f.source);
      j.Key("compressed").Bool(f.compressed);
      j.Key("destination").Value(f.destination);
      j.Key("uninstall").Value(FateCode(f.fate));
      j.Close('}');
    }
    j.Close(']');
    j.Close('}');
  }
  j.Close(']');
  j.Key("shortcuts").Open('[');
  for (const auto& sc : s.shortcuts) {
    j.Open('{');
    j.Key("line").Value(sc.line);
    j.Key("place").Value(PlaceCode(sc.place));
    j.Key("name").Value(sc.name);
    j.Key("target").Value(sc.target);
    j.Close('}');
  }
  j.Close(']');
  j.Key("registry").Open('[');
  for (const auto& v : s.registry) {
    j.Open('{');
    j.Key("line").Value(v.line);
    j.Key("key").Value(v.key);
    j.Key("name").Value(v.name);
    j.Key("type").Value(v.integer ? "integer" : "string");
    j.Key("data");
    if (v.integer) {
      // The data is kept as text and goes through stoi so that it comes out as a plain JSON
      // number, without leading zeros or a plus sign. For an integer value it must hold a number
      // that fits an int; stoi throws otherwise.
      j.Value(std::stoi(v.data));
    } else {
      j.Value(v.data);
    }
    j.Key("removedByUninstall").Bool(v.removed);
    j.Close('}');
  }
  j.Close(']');
  j.Key("executeFile");
  if (s.executeFile.empty()) {
    j.Null();
  } else {
    j.Value(s.executeFile);
  }
  const Summary::Uninstall& u = s.uninstall;
  j.Key("uninstall").Open('{');
  j.Key("removes").Open('{');
  std::vector<std::string> files = FilesWith(s, FileFate::Delete);
  files.push_back(u.recordFile);
  j.Key("files").Strings(files);
  // Files that need the user's consent appear only here and not under "keeps", unlike in the text
  // report, which names them in both parts.
  j.Key("askFirst").Strings(FilesWith(s, FileFate::Ask));
  j.Key("folders").Strings(u.folders);
  j.Key("registryKeys").Strings(u.registryKeys);
  j.Key("uninstallEntry").Value(u.entryKey);
  j.Close('}');
  j.Key("keeps").Open('{');
  j.Key("files").Strings(FilesWith(s, FileFate::Keep));
  j.Key("libraries").Strings(FilesWith(s, FileFate::KeepLibrary));
  j.Key("folders").Open('[');
  for (const auto& f : u.keptFolders) {
    j.Open('{');
    j.Key("path").Value(f.path);
    j.Key("targetFolder").Bool(f.target);
    // Gives all the files, where the text report names one and counts the rest.
    j.Key("files").Strings(f.files);
    j.Close('}');
  }
  j.Close(']');
  j.Key("registryValues").Open('[');
  for (const auto& v : s.registry) {
    // Values that the uninstall removes are left out here; the full list, with the flag, is under
    // "registry".
    if (v.removed) continue;
    j.Open('{');
    j.Key("key").Value(v.key);
    j.Key("name").Value(v.name);
    j.Close('}');
  }
  j.Close(']');
  j.Key("uninstaller").Value(u.uninstaller);
  // Closes "keeps", then "uninstall", then "summary".
  j.Close('}');
  j.Close('}');
  j.Close('}');
}

}  // namespace

// A fatal result is tested first, since without a readable script the counts say nothing.
int ExitCodeOf(const CheckResult& result, bool strict) {
  if (result.fatal != Fatal::None) return 2;
  // The whole condition decides between 1 and 0: no errors and three warnings give 0, or 1 with
  // strict.
  return result.Count(Severity::Error) > 0 || (strict && result.Count(Severity::Warning) > 0) ? 1 : 0;
}

// strict changes only the remark after the counts; the exit code comes from ExitCodeOf, and the
// two must judge warnings alike.
std::string RenderText(const CheckResult& r, Lang lang, bool strict) {
  TextWriter w(lang);
  // Nothing was checked, so the reason is the whole report, and the summary is not touched.
  if (r.fatal != Fatal::None) {
    w.Put(std::string("setupcheck: ") + FatalMessage(r.fatal, r, lang));
    return w.Take();
  }
  w.Put(std::string(w.T("検査: ", "checking ")) + r.scriptPath + " (" + EncodingName(r.encoding) + ")");
  w.Put("");
  const std::string name = ScriptName(r);
  for (const auto& f : r.findings) {
    // A finding with no line of its own has 0 and is shown with the file name alone; others read
    // "SETUP.INI:12: error: ...", with the code in brackets at the end.
    std::string where = name + (f.line > 0 ? ":" + std::to_string(f.line) : "");
    const char* severity = f.severity == Severity::Error ? w.T("エラー", "error") : w.T("警告", "warning");
    w.Put(where + ": " + severity + ": " + MessageOf(f, lang) + " [" + f.code + "]");
  }
  if (!r.findings.empty()) w.Put("");
  const int errors = r.Count(Severity::Error), warnings = r.Count(Severity::Warning);
  const bool strictFails = strict && warnings > 0;
  // English needs the singular for exactly one, as in "1 error, 0 warnings"; the Japanese counter
  // does not change.
  w.Put(lang == Lang::Ja ? "エラー " + std::to_string(errors) + " 件、警告 " + std::to_string(warnings) + " 件" +
                               (strictFails ? "（--strict: 警告があるため失敗とします）" : "")
                         : std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                               std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
                               (strictFails ? " (--strict: the warnings fail the check)" : ""));
  w.Put("");
  WriteInstall(w, r.summary);
  w.Put("");
  WriteUninstall(w, r.summary);
  return w.Take();
}

// The language affects only the messages. There is no strict flag: the counts of errors and
// warnings are given, and the reader can apply a rule of its own.
std::string RenderJson(const CheckResult& r, Lang lang) {
  Json j;
  j.Open('{');
  j.Key("folder").Value(r.folder);
  j.Key("script");
  if (r.scriptPath.empty()) {
    j.Null();
  } else {
    j.Value(r.scriptPath);
  }
  // The object ends early, with "fatal" in place of the counts, findings and summary, so a reader
  // has to look for that key first.
  if (r.fatal != Fatal::None) {
    j.Key("fatal").Open('{');
    j.Key("code").Value(FatalCode(r.fatal));
    j.Key("message").Value(FatalMessage(r.fatal, r, lang));
    j.Close('}');
    j.Close('}');
    return j.Take() + "\n";
  }
  j.Key("encoding").Value(EncodingName(r.encoding));
  j.Key("errors").Value(r.Count(Severity::Error));
  j.Key("warnings").Value(r.Count(Severity::Warning));
  j.Key("findings").Open('[');
  for (const auto& f : r.findings) {
    j.Open('{');
    j.Key("severity").Value(f.severity == Severity::Error ? "error" : "warning");
    // Written as it is, so a finding without a line has 0 here.
    j.Key("line").Value(f.line);
    j.Key("code").Value(f.code);
    j.Key("message").Value(MessageOf(f, lang));
    j.Close('}');
  }
  j.Close(']');
  JsonSummary(j, r.summary);
  j.Close('}');
  return j.Take() + "\n";
}

}  // namespace check
