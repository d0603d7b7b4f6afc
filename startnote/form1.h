// The notice window: where to click to start the product.
#pragma once

#include "forms/controls.h"
#include "forms/form.h"

class TForm1 : public forms::Form {
 public:
  TForm1();

  forms::Picture Image1;
  forms::Label Label1;
  forms::Label Label2;
  forms::Button Button1;

 private:
  void Button1Click();
};

// The notice sentence's second half for a product name.
std::string StartNoteLabel1(const std::string& productName);
