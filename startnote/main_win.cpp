// The notice program: one window, closed by its button.
#include <windows.h>

#include "forms/application.h"
#include "startnote/form1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  forms::Application& app = forms::Application::Get();
  app.Initialize();
  TForm1 Form1;
  return app.Run();
}
