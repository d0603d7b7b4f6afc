// Program entry of the setup program (also the installed uninstaller).
#include <windows.h>

#include "forms/application.h"
#include "setup/shell/back_form.h"
#include "setup/shell/main_form.h"
#include "setup/shell/texts.h"
#include "setup/system/startup_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  tol::RestrictLibrarySearch();

  // A second copy ends at once, silently, and leaves the running one alone.
  tol::SingleInstanceGuard guard(texts::kInstanceMutex);
  if (!guard.First()) return 0;

  tol::ComApartment com;
  forms::Application& app = forms::Application::Get();
  app.Initialize();
  app.SetTitle(texts::kApplicationTitle);

  TfrmBack frmBack;  // the principal window: created first
  TfrmMain frmMain(frmBack);
  frmBack.SetMainForm(&frmMain);
  app.Run();
  return 0;
}
