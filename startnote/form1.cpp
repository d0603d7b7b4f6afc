#include "startnote/form1.h"

#include "startnote/config.h"

namespace {

const char* const kPGothic = "ＭＳ Ｐゴシック";

forms::FormLayout Form1Layout() {
  forms::FormLayout layout;
  layout.caption = std::string(1, ' ');  // one blank
  layout.clientWidth = 449;
  layout.clientHeight = 123;
  layout.border = forms::BorderStyle::Dialog;
  layout.systemMenu = false;
  layout.systemColor = COLOR_WINDOW;  // white in the usual scheme, and the user's in any other
  layout.position = forms::Position::ScreenCenter;
  layout.font = {kPGothic, 12, false, SHIFTJIS_CHARSET};
  return layout;
}

forms::LabelStyle LabelLook() {
  forms::LabelStyle style;
  style.autoSize = true;
  style.font = forms::FontSpec{kPGothic, 16, false, SHIFTJIS_CHARSET};
  return style;
}

constexpr int kProductIcon = 1;  // the program's own icon

}  // namespace

std::string StartNoteLabel1(const std::string& productName) {
  // An ideographic space after して; ordinary spaces inside 『 』 and before を起動.
  return "をクリックして\u3000『 " + productName + " 』 を起動させてください。";
}

TForm1::TForm1()
    : Form(Form1Layout()),
      Image1(*this, {8, 40, 40, 40}, kProductIcon, 32),
      Label1(*this, {48, 56, 390, 16}, StartNoteLabel1(STARTNOTE_PRODUCT_NAME), LabelLook()),
      // Both blanks are ideographic spaces.
      Label2(*this, {56, 16, 307, 16}, "デスクトップ\u3000または\u3000セットアップ・ホルダーの", LabelLook()),
      Button1(*this, {192, 88, 75, 25}, "終了") {
  SetTabOrder({&Button1});
  SetDefaultButtons({&Button1});
  Button1.OnClick = [this] { Button1Click(); };
}

void TForm1::Button1Click() { Close(); }
