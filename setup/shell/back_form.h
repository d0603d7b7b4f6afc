// The background window: teal, maximised, the product title in large white letters. It
// is the application's principal window and shows the main window modally over itself.
#pragma once

#include "forms/controls.h"
#include "forms/form.h"

class TfrmMain;

class TfrmBack : public forms::Form {
 public:
  TfrmBack();
  void SetMainForm(TfrmMain* frmMain) { frmMain_ = frmMain; }

  forms::Label lblBackTitle;

 protected:
  void FormActivate() override;

 private:
  TfrmMain* frmMain_ = nullptr;
  bool activated_ = false;
};
