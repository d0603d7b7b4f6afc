// Fixed texts of the setup program's windows and messages.
#pragma once

namespace texts {

inline constexpr const char* kApplicationTitle = "Tollik";
// The version text comes from the build's version setting (TOL_VERSION).
inline constexpr const char* kBackCaption = "Tollik " TOL_VERSION_TEXT;
inline constexpr const char* kMainCaption = "Tollik";
inline constexpr const wchar_t* kInstanceMutex = L"TOLSETUP";

inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";

// The close question.
inline constexpr const char* kCloseCaption = "終了確認";
inline constexpr const char* kCloseQuestion = "セットアップ・アンセットアップは終了していません．\rよろしいですか？";

// An error that broke off a run.
inline constexpr const char* kRunErrorCaption = "エラー";

// The main window's messages.
inline constexpr const char* kInitialising = "セットアップを初期化中です．．．";
inline constexpr const char* kScriptMissing = "セットアップ・アンセットアップ情報ファイルが見つかりません．";
inline constexpr const char* kRecordNotTrusted =
    "アンセットアップ情報ファイルが書き換えられているか，このプログラムのものではありません．";
inline constexpr const char* kNoWindowsFolder = "Windowsフォルダの取得に失敗しました．";
inline constexpr const char* kNoSystemFolder = "WindowsSystemフォルダの取得に失敗しました．";
inline constexpr const char* kUninstallIntro = "アンセットアップ（アンインストール）を行います．";
inline constexpr const char* kUninstallHowTo = "開始するには，「アンセットアップ開始（Ｓ）」を選択してください．";
inline constexpr const char* kSetupIntro = "セットアップを行います．";
inline constexpr const char* kReadmeUnreadable = "説明ファイルを読み込めませんでした．";

// Captions of btnEnd by state.
inline constexpr const char* kEndCaption = "終了(&E)";
inline constexpr const char* kEndSetupCaption = "セットアップ終了(&E)";
inline constexpr const char* kEndUninstallCaption = "アンセットアップ終了(&E)";

}  // namespace texts
