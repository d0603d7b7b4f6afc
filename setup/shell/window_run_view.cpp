/*
 * Passes what a run reports on to the main window's controls. The setters let waiting window
 * messages through after a change, so that it is painted while the run goes on; handlers of the
 * form can therefore run inside these calls. ProgressOnlyRunView replaces the parts that would
 * ask, wait or close.
 */
#include "setup/shell/window_run_view.h"

#include <windows.h>

#include "forms/application.h"
#include "setup/shell/main_form.h"
#include "setup/shell/unattended_win.h"

void WindowRunView::SetStatus(const std::string& text) {
  form_.lblMessage.SetText(text);
  forms::Application::Get().ProcessMessages();
}

int WindowRunView::Ask(const std::string& text, const std::string& caption, unsigned flags) {
  return forms::Application::Get().MessageBox(text, caption, flags);
}

void WindowRunView::ShowErrorLog(const std::string& caption, const std::string& log) {
  form_.ShowErrorLog(caption, log);
}

void WindowRunView::ShowProgressFrame(bool visible) {
  form_.fraStatus.SetVisible(visible);
  forms::Application::Get().ProcessMessages();
}

void WindowRunView::SetProgress(int percent) {
  form_.lblStatus.SetText(std::to_string(percent) + "%");
  form_.prgStatus.SetPosition(percent);
  forms::Application::Get().ProcessMessages();
}

void WindowRunView::Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void* WindowRunView::OwnerWindow() { return form_.Handle(); }

void WindowRunView::FinishAndClose() { form_.FinishAndClose(); }

int ProgressOnlyRunView::Ask(const std::string& text, const std::string& caption, unsigned flags) {
  return tol::QuietAnswer(form_.globals.Log, text, caption, flags);
}

// The length is ignored, but waiting messages are still handled at each point where the run would
// pause.
void ProgressOnlyRunView::Pause(int) { forms::Application::Get().ProcessMessages(); }

void ProgressOnlyRunView::ShowProgressFrame(bool visible) {
  // A call with false is dropped, so the frame stays once shown.
  if (visible) WindowRunView::ShowProgressFrame(true);
}
