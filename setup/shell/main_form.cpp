/*
 * Builds the main window in its inert first state: the controls are laid out and wired, but the
 * choices and the start and end buttons are disabled. Prepare and btnContinueClick later enable
 * what the script and the mode call for. The read-me frame and the start buttons share places with
 * other controls, so stacking, visibility and enabling together decide what the user sees and can
 * press.
 */
#include "setup/shell/main_form.h"

#include "forms/application.h"
#include "setup/shell/back_form.h"
#include "setup/shell/texts.h"

namespace {

forms::FormLayout MainLayout() {
  forms::FormLayout layout;
  layout.caption = texts::kMainCaption;
  layout.clientWidth = 489;
  layout.clientHeight = 313;
  layout.border = forms::BorderStyle::Single;
  layout.systemMenu = true;
  layout.position = forms::Position::ScreenCenter;
  layout.font = {texts::kPGothic, 12, false, SHIFTJIS_CHARSET};
  return layout;
}

forms::LabelStyle StatusLook() {
  forms::LabelStyle style;
  style.align = forms::Align::Center;
  style.centerVertically = true;
  style.font = forms::FontSpec{texts::kPGothic, 13, false, SHIFTJIS_CHARSET};
  return style;
}

}  // namespace

// Members are built in the header's declaration order, so a parent must stay declared before its
// children, as grpMessage, fraStatus and prgStatus are. Rectangles are left, top, width, height
// within the parent: fraReadme runs from 8 to 273 downwards, as the three groups do together, and
// so hides them.
TfrmMain::TfrmMain(TfrmBack& frmBack)
    : Form(MainLayout()),
      grpMessage(*this, {8, 8, 473, 89}, "メッセージ"),
      lblMessage(grpMessage, {8, 16, 457, 65}, ""),
      fraStatus(grpMessage, {8, 40, 457, 41}, "コピー進行状況"),
      prgStatus(fraStatus, {8, 16, 401, 17}, 0, 100, 5),
      lblStatus(fraStatus, {416, 16, 32, 17}, "0%", StatusLook()),
      grpSetupFolder(*this, {8, 104, 473, 49}, "セットアップフォルダ"),
      txtFolder(grpSetupFolder, {8, 16, 401, 24}),
      btnRefer(grpSetupFolder, {416, 16, 49, 25}, "参照(&R)"),
      grpOption(*this, {8, 160, 473, 113}, "セットアップオプション"),
      chkOverWrite(grpOption, {8, 16, 457, 17}, "自動的に上書きする．", true),
      fraShortCut(grpOption, {8, 40, 457, 65}, "ショートカットの作成"),
      chkSCutDesktop(fraShortCut, {8, 16, 217, 17}, "「デスクトップ」へ作成する．", true),
      chkSCutStartMenu(fraShortCut, {232, 16, 217, 17}, "「スタートメニュー」へ作成する．", true),
      chkSCutStartUp(fraShortCut, {8, 40, 217, 17}, "「スタートアップ」へ作成する．", true),
      chkSCutSendTo(fraShortCut, {232, 40, 217, 17}, "「送る」へ作成する．", true),
      fraReadme(*this, {8, 8, 473, 265}, ""),
      txtReadme(fraReadme, {8, 16, 457, 241}),
      btnUnSetup(*this, {48, 280, 185, 25}, "アンセットアップ開始(&S)"),
      btnSetup(*this, {48, 280, 185, 25}, "セットアップ開始(&S)"),
      btnContinue(*this, {48, 280, 185, 25}, "セットアップ続行(&C)"),
      btnCloseErrorLog(*this, {48, 280, 185, 25}, "続行(&C)"),
      btnEnd(*this, {256, 280, 185, 25}, "セットアップ終了(&E)"),
      dlgFolder(Handle(), "セットアップフォルダを選択してください．"),
      frmBack_(frmBack) {
  txtFolder.SetFont({texts::kPGothic, 16, false, SHIFTJIS_CHARSET});

  // States at creation.
  fraStatus.SetVisible(false);
  txtFolder.SetEnabled(false);
  btnRefer.SetEnabled(false);
  // btnContinueClick enables each shortcut box only if the script names its place, and
  // chkOverWrite only for an install.
  for (forms::CheckBox* box : {&chkOverWrite, &chkSCutDesktop, &chkSCutStartMenu, &chkSCutStartUp, &chkSCutSendTo})
    box->SetEnabled(false);
  fraReadme.SetVisible(false);
  btnUnSetup.SetEnabled(false);
  btnSetup.SetEnabled(false);
  btnContinue.SetEnabled(false);
  // ShowErrorLog waits while this button is visible; its click ends the wait by hiding it.
  btnCloseErrorLog.SetVisible(false);
  // Esc closes the window only while btnEnd is enabled, so for now it does nothing.
  btnEnd.SetEnabled(false);

  // Stacking, lowest first: the start buttons at one place lie btnUnSetup lowest and
  // btnCloseErrorLog on top; fraReadme covers the groups; fraStatus covers lblMessage's
  // lower part.
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           &grpSetupFolder, &grpOption, &btnUnSetup, &btnEnd, &grpMessage, &btnSetup, &fraReadme, &btnContinue,
           &btnCloseErrorLog})
    c->BringToFront();
  // Its sibling lblMessage runs from 16 to 81 and fraStatus from 40 to 81, so the message's first
  // 24 rows stay in sight.
  fraStatus.BringToFront();

  SetTabOrder({&fraReadme, &grpMessage, &grpSetupFolder, &grpOption, &btnContinue, &btnSetup, &btnUnSetup, &btnEnd,
               &btnCloseErrorLog});
  // Enter starts what the window offers now: the start button of the mode, 続行 on the
  // read-me and under the error log. They lie on each other; the one shown and enabled counts.
  SetDefaultButtons({&btnUnSetup, &btnSetup, &btnContinue, &btnCloseErrorLog});

  // The handlers hold this, so the form must not move while its buttons can fire.
  btnContinue.OnClick = [this] { btnContinueClick(); };
  btnRefer.OnClick = [this] { btnReferClick(); };
  btnEnd.OnClick = [this] { btnEndClick(); };
  btnCloseErrorLog.OnClick = [this] { btnCloseErrorLogClick(); };
  btnSetup.OnClick = [this] { btnSetupClick(); };
  btnUnSetup.OnClick = [this] { btnUnSetupClick(); };
}

