// Fixed texts of the install and uninstall runs: status lines, questions and their
// captions, and the tags of the failure report's lines.
#pragma once

namespace run_texts {

// --- the install
inline constexpr const char* kCollecting = "セットアップ情報を作成しています．．．";
inline constexpr const char* kCheckingFolder = "フォルダをチェックしています．．．";
// The carriage return breaks the line, and the text ends open after the arrow so that a folder's
// path can be appended.
inline constexpr const char* kMakingFolder = "フォルダを作成しています．．．\rCreating -> ";
inline constexpr const char* kCopying = "Copying -> ";
// Followed by the link's target and name.
inline constexpr const char* kMakingShortcuts = "ショートカットを作成しています．．．";
// This and the next text begin with a line break, so that heading, target and link name each stand
// on a line of their own.
inline constexpr const char* kShortcutTarget = "\rCreateTarget -> ";
inline constexpr const char* kShortcutCreating = "\rCreating -> ";
inline constexpr const char* kWritingRegistry = "レジストリを設定しています．．．";
inline constexpr const char* kCopyingUninstaller = "アンセットアップ（アンインストール）プログラムをコピーしています．．．";
inline constexpr const char* kWritingRecord = "アンセットアップ情報を作成しています．．．";
inline constexpr const char* kCompleted = "セットアップが完了しました．";
// A medium carried in the program's file: every file checked before anything is installed.
inline constexpr const char* kCheckingMedium = "セットアップメディアをチェックしています．．．";
inline constexpr const char* kMediumDamaged = "セットアップメディアが壊れているか，書き換えられています．";

// The leading breaks leave a blank line after a name put in front; the wording says only "this
// folder", so the text needs that name to make sense.
inline constexpr const char* kFolderMissing = "\r\rこのフォルダは存在しません．\r作成してもよろしいですか？";
inline constexpr const char* kFolderCaption = "フォルダ作成";
inline constexpr const char* kCannotGoOn = "セットアップを続行できませんでした．";
inline constexpr const char* kStoppedCaption = "セットアップ中止";
// Ends with the same sentence as kCannotGoOn, so a change of wording belongs in both.
inline constexpr const char* kFolderNotMade = "\r\rフォルダの作成に失敗しました．\r\rセットアップを続行できませんでした．";
inline constexpr const char* kFatalCaption = "致命的エラー";

inline constexpr const char* kFileExists = "\r\rこのファイルは既に存在します．\r上書きしてもよろしいですか？";
inline constexpr const char* kOverwriteCaption = "上書き確認";
// The text names the buttons Retry and Cancel and says that Cancel skips the file, so the box that
// shows it must offer these two and act that way.
inline constexpr const char* kFileInUse =
    "\r\rこのファイルは使用中のため置き換えられません．\r"
    "このファイルを使っているプログラムを終了してから［再試行］を押してください．［キャンセル］で"
    "このファイルをスキップします．";
inline constexpr const char* kInUseCaption = "使用中のファイル";

inline constexpr const char* kReportQuestion = "フォルダの作成・ファイルのコピーで，一部の処理が失敗しました．\r詳細を表示しますか？";
// The escape is an ideographic space, written out because it can't be told from ordinary blanks in
// the source.
inline constexpr const char* kReportCaption = "作成・コピー処理失敗\u3000詳細表示";

// The long form for a message box, with its own caption; kCompleted is the one-line form. It sends
// the user to Add/Remove Programs, so it holds only when the install has made an entry there.
inline constexpr const char* kCompletion =
    "セットアップが完了しました．\r\rプログラムのアンセットアップ（アンインストール）は，\r"
    "「アプリケーションの追加と削除」から行ってください．";
inline constexpr const char* kCompletionCaption = "完了";

inline constexpr const char* kOpenFailed =
    "終了後プログラムの起動に失敗しました．\riniファイルの記述ミスの可能性があります．\rプログラム提供者へご報告ください．";

// --- the uninstall
inline constexpr const char* kUninstalling = "アンセットアップ（アンインストール）を行っています．．．";
// Warns that DLL and OCX files may be in use by other programs, and asks for deletion only when
// the user is sure that they are not.
inline constexpr const char* kConfirmDelete =
    "\r\rこのファイルを削除してもよろしいですか？\r\r<<\u3000注意\u3000>>\r"
    "DLL・OCXなどは他のプログラムでも使用される可能性があります．\r"
    "確実に使用されないことがわかっている場合のみ削除してください．";
inline constexpr const char* kConfirmCaption = "ファイル削除の確認";
// Speaks of the uninstall as a whole, where kReportQuestion names folder creation and file
// copying; the two can't be exchanged.
inline constexpr const char* kUninstallReportQuestion =
    "アンセットアップ（アンインストール）の過程で，一部の処理が失敗しました．\r詳細を表示しますか？";
inline constexpr const char* kUninstallReportCaption = "削除処理失敗\u3000詳細表示";
inline constexpr const char* kUninstallCompleted = "アンセットアップを完了しました．";
// Promises that files in use are deleted at the next Windows restart, so it is true only when such
// deletions were scheduled. The leading breaks let it follow another sentence.
inline constexpr const char* kRestartFinishes =
    "\r\r使用中のファイルは，Windowsを再起動すると削除されます．\r再起動するとアンセットアップが完了します．";
inline constexpr const char* kNoWorkingFolder = "作業フォルダを設定できませんでした．\rアンセットアップを中止します．";

// --- both
inline constexpr const char* kSomeFailed = "一部の処理に失敗しました．";
inline constexpr const char* kWarningCaption = "警告";

// Tags of the failure lines.
inline constexpr const char* kTagFolder = "<Folder> ";
// Each tag ends with a space, so the item is appended directly, as in "<File> C:\App\a.txt".
inline constexpr const char* kTagFile = "<File> ";
inline constexpr const char* kTagSetupFile = "<SetupFile> ";
inline constexpr const char* kTagShortCut = "<ShortCut> ";
inline constexpr const char* kTagRegistry = "<Registry> ";
inline constexpr const char* kTagSetupFolder = "<SetupFolder> ";

}  // namespace run_texts
