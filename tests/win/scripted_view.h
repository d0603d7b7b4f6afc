// A run view for driving the install and uninstall runs without a window: it records what
// the run shows and answers its questions from a list.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "setup/run/run_view.h"

namespace toltest {

class ScriptedView : public tol::RunView {
 public:
  struct Box {
    std::string text, caption;
    unsigned flags;
  };
  // What a question gets once the list of answers is used up.
  enum class Unanswered {
    Fail,   // a test failure: the test meant to answer every question
    SayNo,  // No, quietly: the test looks at other things than the questions
  };

  explicit ScriptedView(Unanswered unanswered = Unanswered::Fail) : unanswered_(unanswered) {}

  std::deque<int> answers;  // for questions; notices get IDOK
  std::vector<Box> boxes;
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::string errorLogCaption, errorLog;
  int pauses = 0;
  bool finished = false;
  std::function<void(const Box&)> onAsk;  // looks around while a question is shown

  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
    boxes.push_back({text, caption, flags});
    if (onAsk) onAsk(boxes.back());
    if ((flags & MB_TYPEMASK) == MB_OK) return IDOK;
    if (answers.empty()) {
      if (unanswered_ == Unanswered::Fail) ADD_FAILURE() << "unexpected question: " << caption << ": " << text;
      return IDNO;
    }
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowErrorLog(const std::string& caption, const std::string& log) override {
    errorLogCaption = caption;
    errorLog = log;
  }
  void ShowProgressFrame(bool) override {}
  void SetProgress(int percent) override { progress.push_back(percent); }
  void Pause(int) override { ++pauses; }
  void* OwnerWindow() override { return nullptr; }
  void FinishAndClose() override { finished = true; }

  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const auto& b : boxes) c.push_back(b.caption);
    return c;
  }

 private:
  Unanswered unanswered_;
};

}  // namespace toltest
