// Fixed texts of the setup program's windows and messages.
#pragma once

namespace texts {

inline constexpr const char* kApplicationTitle = "Tollik";
inline constexpr const char* kBackCaption = "Tollik Version1.41(Build:0777)";
inline constexpr const char* kMainCaption = "Tollik";
inline constexpr const wchar_t* kInstanceMutex = L"TOLSETUP";

inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";

// The close question.
inline constexpr const char* kCloseCaption = "終了確認";
inline constexpr const char* kCloseQuestion = "セットアップ・アンセットアップは終了していません．\rよろしいですか？";

}  // namespace texts
