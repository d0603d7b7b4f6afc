// The command line: arguments, the unattended switches, and the log's line form.
#include <gtest/gtest.h>

#include <vector>

#include "setup/run/command_line.h"
#include "setup/run/run_log.h"

namespace {

TEST(CommandLine, ArgumentsFollowTheQuoteRules) {
  using V = std::vector<std::string>;
  // The program's own name is dropped, so a line with nothing after it gives no arguments, whereas
  // the empty quotes in the last case give one empty argument.
  EXPECT_EQ(tol::CommandArguments("setup.exe"), V{});
  EXPECT_EQ(tol::CommandArguments("\"C:\\Win dows\\APPUNSET.EXE\" \"C:\\Program Files\\T\\UNSETUP.INI\" /S"),
            (V{"C:\\Program Files\\T\\UNSETUP.INI", "/S"}));
  // Quotes may open in the middle of an argument; they are removed and the pieces stay joined, so
  // /D="C:\Program Files\T" is one argument. Two blanks in a row do not produce an empty one.
  EXPECT_EQ(tol::CommandArguments("SETUP.EXE /S /D=\"C:\\Program Files\\T\"  \"/LOG=C:\\a b.log\""),
            (V{"/S", "/D=C:\\Program Files\\T", "/LOG=C:\\a b.log"}));
  EXPECT_EQ(tol::CommandArguments("SETUP.EXE\t\"\""), V{""});
}

TEST(CommandLine, Switches) {
  struct Case {
    std::vector<std::string> args;
    bool unattended;
    const char* folder;  // nullptr: none
    const char* log;
    bool error;
    // The default lets the rows that do not concern /ALLUSERS leave the last field out.
    bool allUsers = false;
  };
  const Case cases[] = {
      {{}, false, nullptr, nullptr, false},
      {{"C:\\T\\UNSETUP.INI"}, false, nullptr, nullptr, false},  // the record, as before
      {{"C:\\T\\UNSETUP.INI", "/S"}, true, nullptr, nullptr, false},
      {{"/s"}, true, nullptr, nullptr, false},  // first argument, any case
      {{"/S", "/D=C:\\Program Files\\T", "/log=C:\\l.txt"}, true, "C:\\Program Files\\T\\", "C:\\l.txt", false},
      {{"/S", "/D=D:\\"}, true, "D:\\", nullptr, false},
      {{"/S", "/D=C:\\T\\\\"}, true, "C:\\T\\", nullptr, false},  // a doubled final backslash
      {{"/S", "/D=\\\\server\\share\\T"}, true, "\\\\server\\share\\T\\", nullptr, false},
      {{"/D=C:\\T"}, false, "C:\\T\\", nullptr, false},  // with the window: the folder first offered
      {{"/S", "/D="}, true, nullptr, nullptr, true},
      {{"/S", "/D=T"}, true, nullptr, nullptr, true},      // relative
      {{"/S", "/D=C:T"}, true, nullptr, nullptr, true},    // drive-relative
      {{"/S", "/LOG="}, true, nullptr, nullptr, true},
      {{"/S", "/Q"}, true, nullptr, nullptr, true},        // unknown
      {{"/SILENT"}, false, nullptr, nullptr, true},
      {{"/S", "Files\\T"}, true, nullptr, nullptr, true},  // the rest of an unquoted folder
      {{"/Q", "/LOG=C:\\l.txt", "/D="}, false, nullptr, nullptr, true},
      {{"/S", "/allusers"}, true, nullptr, nullptr, false, true},
      {{"/ALLUSERS", "/D=C:\\T"}, false, "C:\\T\\", nullptr, false, true},  // with the window too
      {{"C:\\T\\UNSETUP.INI", "/S", "/AllUsers"}, true, nullptr, nullptr, false, true},
      {{"/S", "/ALLUSERS=1"}, true, nullptr, nullptr, true},
      {{"/S", "/ALLUSER"}, true, nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    tol::Switches s = tol::ParseSwitches(c.args);
    EXPECT_EQ(!s.error.empty(), c.error) << s.error;
    // For a row with an error the other fields are not compared. In the row with /Q the log is
    // nullptr although the parser does set it, as the end of this test shows.
    if (c.error) continue;
    EXPECT_EQ(s.unattended, c.unattended);
    // The marker text keeps a switch that was not given apart from one given with an empty value.
    EXPECT_EQ(s.folder.value_or("<none>"), c.folder ? c.folder : "<none>");
    EXPECT_EQ(s.logFile.value_or("<none>"), c.log ? c.log : "<none>");
    EXPECT_EQ(s.allUsers, c.allUsers);
  }
  // Progress only, and the restart switch that deployment templates add: no questions
  // either way; with /S as well there is no window at all.
  const struct {
    std::vector<std::string> args;
    bool error, noQuestions, progressOnly;
  } modes[] = {
      {{"/PASSIVE"}, false, true, true},
      {{"C:\\T\\UNSETUP.INI", "/passive", "/NoRestart"}, false, true, true},
      {{"/S", "/PASSIVE"}, false, true, false},
      {{"/S", "/NORESTART"}, false, true, false},
      {{"/NORESTART"}, false, false, false},
      {{"/PASSIVE=1"}, true, false, false},
      {{"/NORESTART:1"}, true, false, false},
  };
  for (const auto& m : modes) {
    tol::Switches parsed = tol::ParseSwitches(m.args);
    EXPECT_EQ(!parsed.error.empty(), m.error) << m.args.front();
    // As above, a wrong switch ends the comparison, so the two mode fields of those rows carry no
    // meaning.
    if (m.error) continue;
    EXPECT_EQ(parsed.NoQuestions(), m.noQuestions) << m.args.front();
    EXPECT_EQ(parsed.ProgressOnly(), m.progressOnly) << m.args.front();
  }

  // A wrong switch before the log does not hide the log; the first error is told.
  tol::Switches s = tol::ParseSwitches({"/Q", "/LOG=C:\\l.txt", "/D="});
  // Both /Q and /D= are wrong here. The error names /Q, so a later error must not overwrite the
  // first, and parsing must go on past it to reach /LOG.
  EXPECT_EQ(s.error, "知らないスイッチです：/Q");
  EXPECT_EQ(s.logFile.value_or(""), "C:\\l.txt");
}

struct Lines : tol::LogSink {
  std::vector<std::string> lines;
  // The line is copied, as a string_view does not own its text and may not outlive the call.
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

TEST(RunLog, LinesCountsAndSummary) {
  tol::RunLog log;
  // This item comes before Attach, so it is missing from the expected lines but still counts in
  // the summary: with A.TXT it makes "2 done".
  log.Item("copied", "file", "C:\\lost");  // no sink yet: counted, not written
  Lines sink;
  log.Attach(&sink);
  log.Step("files");
  log.Item("copied", "file", "C:\\T\\A.TXT");
  log.Item("kept", "file", "C:\\T\\B.DLL", "marked to stay");
  log.Item("skipped", "file", "(App)\\C.TXT", "no source");
  // Tabs separate the fields and each event is one line, so control characters inside a text must
  // go. The CR, LF and tab become three blanks, one for one.
  log.Failed("file", "C:\\T\\D.TXT", "Access denied.\r\n\t(5)");
  log.Message("line\rbreak");
  // The skipped item has its own line but appears in none of the summary's counts.
  log.Summary("install", "finished with failures", 4);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{
                            "step\tfiles",
                            "copied\tfile\tC:\\T\\A.TXT",
                            "kept\tfile\tC:\\T\\B.DLL\tmarked to stay",
                            "skipped\tfile\t(App)\\C.TXT\tno source",
                            "failed\tfile\tC:\\T\\D.TXT\tAccess denied.   (5)",
                            "message\tline break",
                            "summary\tinstall finished with failures: 2 done, 1 failed, 1 kept; exit code 4",
                        }));
}

}  // namespace
