#include "setup/shell/back_form.h"

#include "forms/application.h"
#include "setup/shell/main_form.h"
#include "setup/shell/texts.h"

namespace {

forms::FormLayout BackLayout() {
  forms::FormLayout layout;
  layout.caption = texts::kBackCaption;
  layout.clientWidth = 536;
  layout.clientHeight = 348;
  layout.border = forms::BorderStyle::Single;
  layout.systemMenu = false;
  layout.color = RGB(0, 128, 128);
  layout.state = forms::WindowState::Maximized;
  layout.font = {texts::kPGothic, 12, false, SHIFTJIS_CHARSET};
  layout.enabled = false;  // the finished mark: set by FinishAndClose or a confirmed close
  return layout;
}

forms::LabelStyle TitleLook() {
  forms::LabelStyle style;
  style.autoSize = false;  // a long title is cut at the right edge
  style.font = forms::FontSpec{texts::kPGothic, 32, true, SHIFTJIS_CHARSET};
  style.color = RGB(255, 255, 255);
  return style;
}

}  // namespace

TfrmBack::TfrmBack() : Form(BackLayout()), lblBackTitle(*this, {16, 16, 769, 32}, "", TitleLook()) {}

// Runs once, when the window is first shown: the main window's modal showing is the whole
// life of the program.
void TfrmBack::FormActivate() {
  if (activated_ || !frmMain_) return;
  activated_ = true;
  frmMain_->ShowModal();
  Close();
  forms::Application::Get().Terminate();
}
