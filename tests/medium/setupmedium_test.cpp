// The medium maker's planning: which files of a product folder go on the medium, the
// problems it names with the script's lines, the originals of compressed names, and the
// output folders it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/testfiles.h"
#include "tools/check/medium.h"
#include "tools/medium/messages.h"
#include "tools/medium/plan.h"
#include "tools/medium/setup_program.h"

namespace {

namespace fs = std::filesystem;
using medium::OutputUse;
using toltest::PathFromUtf8;
using toltest::ScratchFolder;
using toltest::ShiftJisLines;

// The plan's medium files as "name<-source" (compressed: "name<=source"), in order.
std::vector<std::string> Listed(const medium::Plan& plan) {
  // The target is given with its whole path on the medium but the source by its file name alone,
  // so the expected lists need not know where the scratch folder lies. A source taken from a wrong
  // folder under the same file name would not show here.
  std::vector<std::string> out;
  for (const auto& f : plan.files)
    out.push_back(check::Utf8Path(f.to) + (f.compress ? "<=" : "<-") + check::Utf8Path(f.from.filename()));
  return out;
}

TEST(SetupMedium, PlansTheScriptTheReadmeAndEachSourceOnce) {
  ScratchFolder dir;
  // In Shift_JIS the second byte of 表 is 5C, the code of the backslash. File7 would come out as a
  // wrong file name if the script's path were split byte by byte before it is decoded.
  dir.Write("setup.ini", ShiftJisLines("[Readme]\nFile=DOC\\読んでね.TXT\n"
                                       "[CopyFile]\nFile1=(App)\\PROG.EXE,/F\nFile2=(App)\\manual.tx_\n"
                                       "File3=(App)\\DATA\\prog.exe\nFile5=(App)\\SETUP.EXE\nFile7=(App)\\DATA\\表.DAT\n"));
  fs::create_directory(PathFromUtf8(dir.File("DOC")));
  // The script's PROG.EXE finds Prog.exe without regard to case. MANUAL.TX_ lies beside its
  // original, yet the plan must compress MANUAL.TXT anew and not copy the old compressed file. No
  // entry names EXTRA.TXT, so it must stay out.
  for (const char* name : {"DOC/読んでね.TXT", "Prog.exe", "MANUAL.TXT", "MANUAL.TX_", "表.DAT", "EXTRA.TXT"})
    dir.Write(name, "x");
  medium::Plan plan = medium::PlanMedium(dir.File(""));
  ASSERT_EQ(plan.product.fatal, check::Fatal::None);
  // SETUP.EXE is named by File5 but is not in the folder, so an empty list also proves that its
  // absence is not reported as a missing source.
  EXPECT_TRUE(plan.problems.empty());
  // The script under its own name; a file named twice once; SETUP.EXE is the setup
  // program, not a product file; the original compressed into the script's name.
  EXPECT_EQ(Listed(plan), (std::vector<std::string>{"SETUP.INI<-setup.ini", "DOC/読んでね.TXT<-読んでね.TXT",
                                                    "Prog.exe<-Prog.exe", "manual.tx_<=MANUAL.TXT",
                                                    "表.DAT<-表.DAT"}));
}

TEST(SetupMedium, FolderTreesGoOnTheMediumWithTheirStructure) {
  ScratchFolder dir;
  dir.Write("SETUP.INI", ShiftJisLines("[CopyFolder]\nFolder1=(App)\\Plugins,/L\nFolder2=(App)\\missing\n"));
  // Two files are called qt.conf, so dropping repeated files by name alone would lose one of them;
  // within a tree the whole path tells them apart. LIB.DL_ has no original beside it, and inside a
  // tree that is no problem. OTHER.TXT lies outside the tree and is named by nothing.
  for (const char* name : {"plugins/a/qt.conf", "plugins/b/qt.conf", "plugins/b/c/LIB.DL_", "OTHER.TXT"}) {
    fs::create_directories(PathFromUtf8(dir.File(name)).parent_path());
    dir.Write(name, "x");
  }
  medium::Plan plan = medium::PlanMedium(dir.File(""));
  ASSERT_EQ(plan.product.fatal, check::Fatal::None);
  // The folder's own names, the compressed file as it is.
  EXPECT_EQ(Listed(plan), (std::vector<std::string>{"SETUP.INI<-SETUP.INI", "plugins/a/qt.conf<-qt.conf",
                                                    "plugins/b/qt.conf<-qt.conf", "plugins/b/c/LIB.DL_<-LIB.DL_"}));
  // A missing tree is a problem and not a fatal state: the script and the tree that was found are
  // still planned beside it. The size is asserted because the next lines read the first element.
  ASSERT_EQ(plan.problems.size(), 1u);
  EXPECT_EQ(plan.problems[0].code, "tree-missing");
  EXPECT_EQ(plan.problems[0].line, 3);
  EXPECT_NE(medium::ProblemMessage(plan.problems[0], check::Lang::En).find("missing"), std::string::npos);
}

// Empty folders of a tree are made on the medium, as setup makes them, and the medium that
// is written passes its own check (a tree with only an empty folder in it too).
TEST(SetupMedium, EmptyTreeFoldersGoOnTheMedium) {
  ScratchFolder product, output;
  product.Write("SETUP.INI", ShiftJisLines("[Title]\nUnSetupKey=Data\n[CopyFolder]\nFolder1=(App)\\Data\nFolder2=(App)\\Only\n"
                                           "[Product]\nVersion=1.0\nPublisher=P\n"));
  // create_directories makes the parents too. With x.txt added below, Data/deep holds a file and
  // an empty folder, Data/empty holds nothing, and Only has nothing but another folder in it, so
  // no file would cause Only to be made.
  for (const char* folder : {"Data/empty", "Data/deep/er", "Only/none"})
    fs::create_directories(PathFromUtf8(product.File(folder)));
  product.Write("Data/deep/x.txt", "x");
  medium::Plan plan = medium::PlanMedium(product.File(""));
  ASSERT_EQ(plan.product.fatal, check::Fatal::None);
  // The text after << is evaluated only when the assertion fails, so front() is not called on the
  // empty list that a passing run has.
  ASSERT_TRUE(plan.problems.empty()) << plan.problems.front().code;
  // The bytes given as the second argument are the setup program's. SETUP.EXE appears in the
  // output from them, though the product folder has no such file and the script does not name one.
  ASSERT_TRUE(medium::WriteMedium(plan, "MZ", PathFromUtf8(output.File(""))).ok);
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(PathFromUtf8(output.File(""))))
    written.push_back(check::Utf8Path(entry.path().lexically_relative(PathFromUtf8(output.File("")))));
  // The iterator gives entries in no fixed order, so the names are sorted before they are
  // compared. It visits folders as well as files, which is how the empty ones get into the list.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"Data", "Data/deep", "Data/deep/er", "Data/deep/x.txt", "Data/empty",
                                               "Only", "Only/none", "SETUP.EXE", "SETUP.INI"}));
  check::CheckResult made = check::CheckMedium(output.File(""));
  check::CheckResult source = check::CheckMedium(product.File(""));
  EXPECT_TRUE(made.findings.empty()) << made.findings.front().code;
  EXPECT_EQ(made.summary.trees.size(), source.summary.trees.size());
  // The size comparison above lets the test go on after a failure, so the loop is bounded by both
  // lists and cannot read past the shorter one. Equal folder lists mean that the written medium
  // installs the same empty folders as the product folder would.
  for (std::size_t i = 0; i < made.summary.trees.size() && i < source.summary.trees.size(); ++i)
    EXPECT_EQ(made.summary.trees[i].folders, source.summary.trees[i].folders);
}

TEST(SetupMedium, TreeLinksStayOffTheMedium) {
  ScratchFolder product, outside, output;
  product.Write("SETUP.INI", ShiftJisLines("[Title]\nUnSetupKey=Tool\n[CopyFolder]\nFolder1=(App)\\p\n[Product]\nVersion=1.0\nPublisher=P\n"));
  // The helper fills p with a.txt and three links, which the expectations below name: a folder
  // link out, a file link out.txt, and self. The second scratch folder gives the links somewhere
  // outside the product to point to.
  toltest::WriteLinkedTree(product, outside);
  medium::Plan plan = medium::PlanMedium(product.File(""));
  ASSERT_EQ(plan.product.fatal, check::Fatal::None);
  // Links are kept in a list of their own. Setting one aside is told to the publisher but does not
  // count as a problem, so the medium can still be made.
  EXPECT_TRUE(plan.problems.empty());
  EXPECT_EQ(Listed(plan), (std::vector<std::string>{"SETUP.INI<-SETUP.INI", "p/a.txt<-a.txt"}));
  ASSERT_EQ(plan.links.size(), 3u);
  EXPECT_EQ(plan.links[0].code, "tree-link");
  const std::string told = medium::RenderLinks(plan, check::Lang::En);
  // Folder links are told with a final backslash and file links without one, both with the path
  // from the product folder on.
  for (const char* link : {"p\\out\\", "p\\out.txt", "p\\self\\"}) EXPECT_NE(told.find(link), std::string::npos) << told;

  // What is written holds nothing from outside, and its own check agrees with the plan.
  ASSERT_TRUE(medium::WriteMedium(plan, "MZ", PathFromUtf8(output.File(""))).ok);
  std::vector<std::string> written;
  // By default this iterator lists a folder link but does not enter it, so a link copied to the
  // medium would show up as one name too many in the comparison.
  for (const auto& entry : fs::recursive_directory_iterator(PathFromUtf8(output.File(""))))
    written.push_back(check::Utf8Path(entry.path().lexically_relative(PathFromUtf8(output.File("")))));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"SETUP.EXE", "SETUP.INI", "p", "p/a.txt"}));
  check::CheckResult made = check::CheckMedium(output.File(""));
  EXPECT_TRUE(made.findings.empty()) << made.findings.front().code;
}

TEST(SetupMedium, ProblemsNameTheEntryOnItsLine) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<const char*> files;
    const char* code;
    int line;
    const char* named;  // a text that the English message holds
  };
  // In "no original", A.TX_ ends in the underscore itself and A.TXTT is one character too long, so
  // neither can be the original of A.TX_. In "last character not ASCII" the original データ表 is
  // found, but it is refused for its last character. The names ending in a dot or a blank need a
  // file system that keeps them, as Win32 path handling drops such endings.
  const Case cases[] = {
      {"source missing", "[CopyFile]\nFile1=(App)\\NONE.TXT\n", {}, "missing-source", 2, "NONE.TXT is not in the product folder"},
      {"a folder is no source", "[CopyFile]\nFile1=(App)\\SUB\n", {"SUB/x"}, "missing-source", 2, "SUB"},
      {"no original", "[Title]\nSetup=T\n[CopyFile]\nFile4=(App)\\A.TX_\n", {"A.TX_", "A.TXTT"}, "original-missing", 4,
       "whose name is A.TX followed by one character other than \"_\""},
      {"tree folder missing", "[CopyFolder]\nFolder1=(App)\\plugins\n", {"PLUGIN/a.txt"}, "tree-missing", 2,
       "no folder plugins\\ in the product folder"},
      {"tree names no folder", "[CopyFolder]\nFolder1=(App)\\\n", {}, "tree-no-folder", 2, "below the product folder"},
      {"two originals", "[CopyFile]\nFile1=(App)\\A.TX_\n", {"A.TXT", "a.txb"}, "original-ambiguous", 2,
       "A.TXT, a.txb"},
      {"last character not ASCII", "[CopyFile]\nFile1=(App)\\データ_\n", {"データ表"}, "original-name", 2, "データ表"},
      {"read-me missing", "[Readme]\nFile=README.TXT\n", {}, "readme-missing", 2, "README.TXT"},
      {"read-me outside", "[Readme]\nFile=..\\README.TXT\n", {}, "readme-outside", 2, "..\\README.TXT"},
      {"tree file name ending in a dot", "[CopyFolder]\nFolder1=(App)\\p\n", {"p/a.txt", "p/b.txt."},
       "name-trailing-dot", 2, "p\\b.txt."},
      {"tree folder name ending in a blank", "[CopyFolder]\nFolder1=(App)\\p\n", {"p/a.txt", "p/old /c.txt"},
       "name-trailing-dot", 2, "p\\old \\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder outer;
    // This file makes both read-me cases sharper. "..\README.TXT" really exists, so it is refused
    // for its place and not for being absent, and a plain README.TXT must not be found one folder
    // too high.
    outer.Write("README.TXT", "beside the product folder");
    fs::create_directory(PathFromUtf8(outer.File("product")));
    const std::string product = outer.File("product");
    ScratchFolder::WriteAt(product + "/SETUP.INI", ShiftJisLines(c.script));
    for (const char* name : c.files) {
      // For "SUB/x" this makes the folder SUB, which is what File1 then names: a folder of the
      // right name must not pass as a source file. For names without a folder the parent exists
      // already and the call changes nothing.
      fs::create_directories(PathFromUtf8(product + "/" + name).parent_path());
      ScratchFolder::WriteAt(product + "/" + name, "x");
    }
    medium::Plan plan = medium::PlanMedium(product);
    // Exactly one problem is wanted, so a fault reported twice fails too. The assertion leaves the
    // whole test, and cases after a failing one are not run.
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].code, c.code);
    EXPECT_EQ(plan.problems[0].line, c.line);
    EXPECT_NE(medium::ProblemMessage(plan.problems[0], check::Lang::En).find(c.named), std::string::npos);
    // Of the Japanese message it is checked just that there is one; the wording is compared in
    // English.
    EXPECT_FALSE(medium::ProblemMessage(plan.problems[0], check::Lang::Ja).empty());
  }
}

// Without --setup: the setup.exe beside the tool, then that of the tool's build folder,
// then that of the release build beside it.
TEST(SetupMedium, SetupProgramOfTheToolsBuild) {
  ScratchFolder dir;
  // Gives the places for a tool folder relative to the scratch folder and in the order they are
  // returned, since that order is the order of preference.
  auto places = [&](const std::string& tool) {
    std::vector<std::string> out;
    for (const auto& p : medium::SetupProgramPlaces(PathFromUtf8(dir.File(tool))))
      out.push_back(check::Utf8Path(p.lexically_relative(PathFromUtf8(dir.File("")))));
    return out;
  };
  for (const char* folder : {"build/native/tools/medium", "build/win64-release/tools/medium", "build/win64-release/setup",
                             "tools"})
    fs::create_directories(PathFromUtf8(dir.File(folder)));
  // CMakeCache.txt is what marks a folder as a build folder. Without these two files the
  // tools/medium path alone would yield no place but the one beside the tool.
  dir.Write("build/native/CMakeCache.txt", "");
  dir.Write("build/win64-release/CMakeCache.txt", "");
  dir.Write("build/win64-release/setup/setup.exe", "MZ");
  dir.Write("tools/SETUP.EXE", "MZ");
  // Places are listed whether or not a program is there: neither of the first two exists here. A
  // caller has to test them in turn.
  EXPECT_EQ(places("build/native/tools/medium"),
            (std::vector<std::string>{"build/native/tools/medium/setup.exe", "build/native/setup/setup.exe",
                                      "build/win64-release/setup/setup.exe"}));
  // The tool already belongs to the release build, so the second and third place would be the same
  // path, and it is listed once.
  EXPECT_EQ(places("build/win64-release/tools/medium"),
            (std::vector<std::string>{"build/win64-release/tools/medium/setup.exe", "build/win64-release/setup/setup.exe"}));
  // Beside the tool, its name found without regard to case; no build folder without its cache.
  EXPECT_EQ(places("tools"), std::vector<std::string>{"tools/SETUP.EXE"});
  fs::create_directories(PathFromUtf8(dir.File("other/tools/medium")));
  EXPECT_EQ(places("other/tools/medium"), std::vector<std::string>{"other/tools/medium/setup.exe"});
}

// Every code of either tool, and of a medium that cannot be checked, has its row in the
// publisher's list of findings.
TEST(SetupMedium, EveryCodeIsDocumented) {
  const std::string doc = toltest::ReadBytes(TOL_DOCS_DIR "/setupcheck.md");
  ASSERT_FALSE(doc.empty());
  // Codes are gathered from three sources: the check's findings, the planner's problems and the
  // fatal states. Fatal::None is left out of the third, as it reports nothing.
  std::vector<std::string> codes = check::FindingCodes();
  for (auto& code : medium::ProblemCodes()) codes.push_back(std::move(code));
  for (auto fatal : {check::Fatal::FolderMissing, check::Fatal::ScriptMissing, check::Fatal::ScriptUnreadable,
                     check::Fatal::ScriptEmpty, check::Fatal::ScriptBinary})
    codes.emplace_back(check::FatalCode(fatal));
  // Without a lower bound the loop would pass on empty lists and prove nothing.
  EXPECT_GT(codes.size(), 50u);
  // The backquotes are part of the search, so a code that is merely a piece of a longer one in the
  // document does not count as documented.
  for (const auto& code : codes) EXPECT_NE(doc.find("`" + code + "`"), std::string::npos) << code;
}

TEST(SetupMedium, ProductFolderThatCannotBeRead) {
  ScratchFolder dir;
  // The order of the three steps matters, as they use one folder in turn: a folder that does not
  // exist, then the scratch folder without a script, then the same folder with a script of nothing
  // but blanks and a line end.
  EXPECT_EQ(medium::PlanMedium(dir.File("none")).product.fatal, check::Fatal::FolderMissing);
  EXPECT_EQ(medium::PlanMedium(dir.File("")).product.fatal, check::Fatal::ScriptMissing);
  dir.Write("SETUP.INI", " \r\n");
  EXPECT_EQ(medium::PlanMedium(dir.File("")).product.fatal, check::Fatal::ScriptEmpty);
}

TEST(SetupMedium, OriginalsDifferInTheLastCharacterOnly) {
  ScratchFolder dir;
  // The é is two bytes in UTF-8 but one character, so MANUAL.TXé fits. MANUAL.TXTX is too long,
  // MANUAL.T too short, and MANUAL.TX_ ends in the underscore. The non-ASCII match is returned
  // here all the same; refusing it is left to the plan, which reports "original-name".
  for (const char* name : {"MANUAL.TXT", "manual.txb", "MANUAL.TX_", "MANUAL.TXTX", "MANUAL.T", "MANUAL.TXé", "OTHER.TXT"})
    dir.Write(name, "x");
  // The name fits the pattern but belongs to a folder, which cannot be compressed and must not be
  // returned.
  fs::create_directory(PathFromUtf8(dir.File("MANUAL.TXD")));
  std::vector<std::string> names;
  for (const auto& p : medium::OriginalsOf(PathFromUtf8(dir.File("")), "Manual.Tx_"))
    names.push_back(check::Utf8Path(p.filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MANUAL.TXT", "MANUAL.TXé", "manual.txb"}));
  EXPECT_TRUE(medium::OriginalsOf(PathFromUtf8(dir.File("")), "MANUAL.TXT").empty());
}

TEST(SetupMedium, OutputFolderIsJudgedAgainstTheProduct) {
  ScratchFolder dir;
  const std::string product = dir.File("Product");
  fs::create_directories(PathFromUtf8(product + "/sub"));
  fs::create_directory(PathFromUtf8(dir.File("empty")));
  fs::create_directory(PathFromUtf8(dir.File("full")));
  dir.Write("full/x", "x");
  dir.Write("file", "x");
  // A link to the product must be resolved before the folders are compared, or writing to "link"
  // would write into the product itself.
  fs::create_directory_symlink(PathFromUtf8(product), PathFromUtf8(dir.File("link")));
  // Several rows fit two answers, and the relation to the product must win over the contents:
  // Product holds "sub" and the scratch folder holds several names, yet neither may be judged
  // NotEmpty. Paths that do not exist yet, such as "link/medium" and "sub/../medium", still have
  // to be resolved as far as they exist.
  const std::map<std::string, OutputUse> cases = {
      {dir.File("new/deeper"), OutputUse::Fresh},
      {dir.File("empty"), OutputUse::Empty},
      {dir.File("full"), OutputUse::NotEmpty},
      {dir.File("file"), OutputUse::NotFolder},
      {product, OutputUse::IsProduct},
      {product + "/", OutputUse::IsProduct},
      {dir.File("PRODUCT"), OutputUse::IsProduct},  // Windows finds the same folder
      {dir.File("link"), OutputUse::IsProduct},
      {product + "/sub/../medium", OutputUse::InsideProduct},
      {dir.File("link/medium"), OutputUse::InsideProduct},
      {dir.File(""), OutputUse::HoldsProduct},
  };
  for (const auto& [output, use] : cases) {
    SCOPED_TRACE(output);
    EXPECT_EQ(medium::JudgeOutput(PathFromUtf8(product), PathFromUtf8(output)), use);
  }
}

TEST(SetupMedium, ForceEmptiesTheFolderItself) {
  ScratchFolder dir;
  fs::create_directories(PathFromUtf8(dir.File("out/a/b")));
  // One file lies three levels down and another directly in the folder, so removal has to go
  // through subfolders that are not empty.
  dir.Write("out/a/b/c", "x");
  dir.Write("out/d", "x");
  ASSERT_TRUE(medium::EmptyFolder(PathFromUtf8(dir.File("out"))));
  // The folder itself must remain, with just its contents gone.
  EXPECT_TRUE(fs::is_directory(PathFromUtf8(dir.File("out"))));
  EXPECT_TRUE(fs::is_empty(PathFromUtf8(dir.File("out"))));
}

}  // namespace
