#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ExactBuilders.h"
#include "Parsing.h"
#include "ProjectFile.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const fs::path kDataDir = fs::path(QUORVEL_TEST_DATA) / "project";
const char* const kCouldNotRead = "Could not read the file";
constexpr Editor kEditors[] = {Editor::Constraints, Editor::GenMatrix, Editor::QForm,
                               Editor::PointQ,      Editor::WordLength, Editor::Conj};

Lines LoadData(const std::string& name) {
  Lines lines;
  std::string error;
  EXPECT_TRUE(LoadTextFile((kDataDir / name).string(), lines, error)) << name << ": " << error;
  return lines;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// What a read must give: the editors listed are exactly those the file sets.
struct ExpectedRead {
  std::string version;
  int32_t kind;
  int32_t coordHigh;  // 0: the file leaves the window's dimension alone
  std::vector<std::pair<Editor, std::string>> texts;
};

void ExpectReadGives(const ProjectRead& read, const ExpectedRead& expected, const std::string& label) {
  SCOPED_TRACE(label);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.fileVersion, expected.version);
  EXPECT_EQ(read.input.inputKind, expected.kind);
  EXPECT_EQ(read.setsCoordHigh, expected.coordHigh != 0);
  if (expected.coordHigh != 0) {
    EXPECT_EQ(read.input.coordHigh, expected.coordHigh);
  }
  for (Editor e : kEditors) {
    const std::string* text = nullptr;
    for (const auto& [editor, t] : expected.texts)
      if (editor == e) text = &t;
    EXPECT_EQ(read.Sets(e), text != nullptr) << "editor " << static_cast<int>(e);
    if (text) {
      EXPECT_EQ(read.input.texts[e], *text) << "editor " << static_cast<int>(e);
    }
  }
}

// A failed read hands back nothing from the file.
void ExpectNothingRead(const ProjectRead& read) {
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.error.empty());
  EXPECT_EQ(read.fileVersion, "");
  EXPECT_EQ(read.input.inputKind, ProjectInput{}.inputKind);
  EXPECT_EQ(read.input.coordHigh, ProjectInput{}.coordHigh);
  EXPECT_EQ(read.input.texts, InputTexts{});
  EXPECT_FALSE(read.setsCoordHigh);
  for (Editor e : kEditors) EXPECT_FALSE(read.Sets(e)) << static_cast<int>(e);
}

ProjectInput Input(int32_t kind, int32_t coordHigh, InputTexts texts) {
  return ProjectInput{kind, coordHigh, std::move(texts)};
}

InputTexts Constraints(std::string text) {
  InputTexts t;
  t.constraints = std::move(text);
  return t;
}

InputTexts Dirichlet(std::string qForm, std::string pointQ, std::string wrdLen, std::string genMatrix,
                     std::string conj) {
  InputTexts t;
  t.qForm = std::move(qForm);
  t.pointQ = std::move(pointQ);
  t.wrdLen = std::move(wrdLen);
  t.genMatrix = std::move(genMatrix);
  t.conj = std::move(conj);
  return t;
}

// ---------------------------------------------------------------------------
// The current version: each kind code written and read back.

struct CurrentCase {
  std::string file;
  ProjectInput written;
  ExpectedRead read;
};

std::vector<CurrentCase> CurrentCases() {
  InputTexts dirichletR4 = Dirichlet("{{-1,0,0,0},\r\n{0,1,0,0},\r\n{0,0,1,0},{0,0,0,1}}", "{1,0,0,0}", "3",
                                     "{{2,1,0,0},{1,1,0,0},{0,0,1,0},{0,0,0,1}}\n"
                                     "{{1,0,0,0},{0,0,-1,0},{0,1,0,0},{0,0,0,1}}\n",
                                     "");
  // the extreme 1-forms of the last Dirichlet computation wait in the hidden editor; they are not saved
  dirichletR4.constraints = "1 0 0 0";
  return {
      {"current_0_forms_r4.g!s",
       Input(kHyperplanes, 3, Constraints("1 0 0 0\n0 1 0 0\r\n0 0 1 0\n-1 -1 -1 5\n")),
       {"160322", kHyperplanes, 3, {{Editor::Constraints, "1 0 0 0\n0 1 0 0\n0 0 1 0\n-1 -1 -1 5"}}}},
      {"current_1_dirichlet_r4.g!s",
       Input(kDirichlet, 3, dirichletR4),
       {"160322",
        kDirichlet,
        3,
        {{Editor::QForm, "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}"},
         {Editor::PointQ, "{1,0,0,0}"},
         {Editor::WordLength, "3"},
         {Editor::GenMatrix,
          "{{2,1,0,0},{1,1,0,0},{0,0,1,0},{0,0,0,1}}{{1,0,0,0},{0,0,-1,0},{0,1,0,0},{0,0,0,1}}"},
         {Editor::Conj, " "}}}},
      {"current_2_rays_r4.g!s",
       Input(kRays, 3, Constraints("1 1 0 0\r1 0 1 0\r1 0 0 1")),
       {"160322", kRays, 3, {{Editor::Constraints, "1 1 0 0\n1 0 1 0\n1 0 0 1"}}}},
      {"current_4_forms_r3.g!s",
       Input(kHyperplanes, 2, Constraints("")),
       {"160322", kHyperplanes, 2, {{Editor::Constraints, ""}}}},
      {"current_5_dirichlet_r3.g!s",
       Input(kDirichlet, 2, Dirichlet("", "{1,0,0}", "2", "", "{{1,0,0},\n{0,2,1},\n{0,1,1}}")),
       {"160322",
        kDirichlet,
        2,
        {{Editor::QForm, " "},
         {Editor::PointQ, "{1,0,0}"},
         {Editor::WordLength, "2"},
         {Editor::GenMatrix, ""},
         {Editor::Conj, "{{1,0,0},{0,2,1},{0,1,1}}"}}}},
      {"current_6_rays_r3.g!s",
       Input(kRays, 2, Constraints("1 0 0\n1 1 0\n1 0 1")),
       {"160322", kRays, 2, {{Editor::Constraints, "1 0 0\n1 1 0\n1 0 1"}}}},
  };
}

TEST(ProjectFileCurrent, WritesTheGoldenLinesOfEveryKind) {
  for (const CurrentCase& c : CurrentCases()) {
    const Lines lines = FillStringList(c.written);
    EXPECT_EQ(lines, LoadData(c.file)) << c.file;
    for (const std::string& line : lines)
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.file << ": a line holds a line end";
  }
}

TEST(ProjectFileCurrent, ReadsBackWhatWasWritten) {
  for (const CurrentCase& c : CurrentCases()) {
    ExpectReadGives(ReadProjectLines(LoadData(c.file)), c.read, c.file);
    // the same through a real save and load
    ExpectReadGives(ReadProjectLines(FillStringList(c.written)), c.read, c.file + " (written)");
  }
}

TEST(ProjectFileCurrent, SectionsAreFoundByTheirMarkers) {
  // lines before "#0" are passed over, and a section may run over any number of lines
  const Lines lines = {"g!s", "160322", "1", "left over", "#0", "{{1,0,0},", "{0,1,0},", "{0,0,-1}}", "#1", "{0,0,1}",
                       "#2", "4", "#3", "{{1,1,0},", "{0,1,0},{0,0,1}}", "#4", "{{1,0,0},", "{0,1,0},", "{0,0,1}}"};
  ExpectReadGives(ReadProjectLines(lines),
                  {"160322",
                   kDirichlet,
                   3,
                   {{Editor::QForm, "{{1,0,0},{0,1,0},{0,0,-1}}"},
                    {Editor::PointQ, "{0,0,1}"},
                    {Editor::WordLength, "4"},
                    {Editor::GenMatrix, "{{1,1,0},{0,1,0},{0,0,1}}"},
                    {Editor::Conj, "{{1,0,0},{0,1,0},{0,0,1}}"}}},
                  "sections");
}

// A field line that reads as a section marker gets a leading blank, which
// the input parser passes over; other lines and other kinds stay as typed.
TEST(ProjectFileCurrent, FieldLinesThatLookLikeMarkersAreIndented) {
  const InputTexts texts = Dirichlet("#1\n{{1,0,0},{0,1,0},{0,0,-1}}", "{1,0,0}\r\n#2\n#5", "#3",
                                     "#0\n{{1,1,0},{0,1,0},{0,0,1}}\n#4\n #1\n##1", "#4");
  const Lines sections[] = {{"g!s", "160322", "5"},
                            {"#0", " #1", "{{1,0,0},{0,1,0},{0,0,-1}}"},
                            {"#1", "{1,0,0}", " #2", "#5"},
                            {"#2", " #3"},
                            {"#3", " #0", "{{1,1,0},{0,1,0},{0,0,1}}", " #4", " #1", "##1"},
                            {"#4", " #4"}};
  Lines expected;
  for (const Lines& section : sections) expected.insert(expected.end(), section.begin(), section.end());
  EXPECT_EQ(FillStringList(Input(kDirichlet, 2, texts)), expected);
  EXPECT_EQ(FillStringList(Input(kHyperplanes, 3, Constraints("#1\n{1,0,0,0}"))),
            (Lines{"g!s", "160322", "0", "#1", "{1,0,0,0}"}));
}

// What a computation would be given: the vectors, matrices and numbers the
// input parser reads from the texts, its messages, or its refusal.
std::string Parsed(const ProjectInput& project) {
  std::ostringstream out;
  std::vector<std::string> messages;
  const Informer inform = [&messages](const std::string& m, bool beep) { messages.push_back(m + (beep ? "!" : "")); };
  auto run = [&]<std::size_t N>() {
    if (project.inputKind != kDirichlet) {
      std::vector<BigVect<N>> constraints;
      int32_t high = -1;
      out << "ok " << ReadHyperplanes<N>(project.texts.constraints, constraints, high, inform) << ":";
      for (int32_t i = 0; i <= high; ++i) out << " " << ToText<N>(constraints[static_cast<size_t>(i)]);
      return;
    }
    InputTexts texts = project.texts;
    DirichletInput<N> input;
    const bool ok = ReadDataDirichlet<N>(texts, input, inform);
    out << "ok " << ok << ": generators";
    for (int32_t i = 0; i <= input.genHigh; ++i)
      for (const auto& row : input.genMatrices[static_cast<size_t>(i)]) out << " " << ToText<N>(row);
    if (!ok) return;
    out << "; word length " << input.wordLength << "; Q";
    for (const auto& row : input.quadForm) out << " " << ToText<N>(row);
    out << "; base point " << ToText<N>(input.basePoint) << "; conjugation " << input.useConjugation;
    if (input.useConjugation)
      for (const auto& row : input.conjMatrix) out << " " << ToText<N>(row);
  };
  try {
    if (project.coordHigh == 2)
      run.operator()<3>();
    else
      run.operator()<4>();
  } catch (const EngineError& e) {
    out << "raised " << e.what();
  }
  for (const std::string& m : messages) out << "; said " << m;
  return out.str();
}

// A saved input opens to the same computation, whatever its fields hold:
// lines that look like section markers, empty fields, any line ends.
TEST(ProjectFileCurrent, SavedInputOpensToTheSameComputation) {
  const std::string simplexWithLabels =
      "#1\n{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}},\n#2\n{{1,0,0,0},{0,1,0,0},{0,0,0,1},{0,0,1,0}},\n"
      "#3\n{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}},\n#4\n{{2,-1,-1,-1},{1,0,-1,-1},{1,-1,0,-1},{1,-1,-1,0}}";
  const std::string modular =
      "{{0,0,1},{0,-1,0},{1,0,0}},\r\n#4\r\n{{1,2,1},{0,1,1},{0,0,1}}, {{1,-2,1},{0,1,-1},{0,0,1}}";
  const struct {
    const char* name;
    ProjectInput input;
    bool computes;
  } cases[] = {
      {"1-forms in R^4 ending in a marker line", Input(kHyperplanes, 3, Constraints("{1,0,0,0}\r\n{0,1,0,0}\n\n#4")),
       true},
      {"rays in R^4", Input(kRays, 3, Constraints("1 1 0 0,\r1 0 1 0,\r1 0 0 1\n")), true},
      {"1-forms in R^3", Input(kHyperplanes, 2, Constraints("{1,0,0} {0,1,0}\n{0,0,1}")), true},
      {"rays in R^3", Input(kRays, 2, Constraints("{1,0,0}\n{1,1,0}\n")), true},
      {"Dirichlet in R^4, generators labelled #1 to #4, lines #1 and #2 after Q and the base point",
       Input(kDirichlet, 3,
             Dirichlet("{{-1,0,0,0},\n{0,1,0,0},\n{0,0,1,0},{0,0,0,1}}\n#1", "{10,3,2,1}\n#2\n7", "3",
                       simplexWithLabels, "#0\n")),
       true},
      {"Dirichlet in R^3, a word length #2, a conjugating matrix before a line #3",
       Input(kDirichlet, 2, Dirichlet("{{0,0,1},{0,-2,0},{1,0,0}}", "{4,0,1}\n#1", "#2", modular,
                                      "{{1,0,0},{0,1,0},{0,0,2}}\n#3")),
       true},
      {"Dirichlet in R^3 with empty fields", Input(kDirichlet, 2, Dirichlet("", "", "", "", "")), false},
  };
  const fs::path dir = fs::temp_directory_path() / ("project_round_trip_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string typed = Parsed(c.input);
    EXPECT_EQ(typed.rfind("ok 1", 0) == 0, c.computes) << typed;
    const std::string path = (dir / "saved.g!s").string();
    std::string error;
    ASSERT_TRUE(SaveTextFile(path, FillStringList(c.input), error)) << error;
    Lines lines;
    ASSERT_TRUE(LoadTextFile(path, lines, error)) << error;
    const ProjectRead read = ReadProjectLines(lines);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.input.inputKind, c.input.inputKind);
    EXPECT_EQ(read.input.coordHigh, c.input.coordHigh);
    EXPECT_EQ(Parsed(read.input), typed);
  }
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// The older versions.

TEST(ProjectFileLegacy, ReadsEveryOlderLayout) {
  const std::string matricesR4 =
      "{{2,1,0,0},{1,1,0,0},{0,0,1,0},{0,0,0,1}}\n{{1,0,0,0},{0,0,-1,0},{0,1,0,0},{0,0,0,1}}";
  const struct {
    std::string file;
    ExpectedRead read;
  } cases[] = {
      {"legacy_030904.g!s", {"030904", kHyperplanes, 0, {}}},
      {"legacy_101008_forms_r4.g!s",
       {"101008", kHyperplanes, 3, {{Editor::Constraints, "1 0 0 0\n0 1 0 0\n0 0 0 1"}}}},
      {"legacy_110120_dirichlet_r4.g!s",
       {"110120",
        kDirichlet,
        3,
        {{Editor::QForm, "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}"},
         {Editor::PointQ, "{1,0,0,0}"},
         {Editor::WordLength, "4"},
         {Editor::GenMatrix, matricesR4}}}},
      // the line after the base point is not "2": only that line is skipped
      {"legacy_110120_dirichlet_r3_without_2.g!s",
       {"110120",
        kDirichlet,
        2,
        {{Editor::QForm, "{{-1,0,0},{0,1,0},{0,0,1}}"},
         {Editor::PointQ, "{1,0,0}"},
         {Editor::WordLength, "2"},
         {Editor::GenMatrix, "{{2,1,0},{1,1,0},{0,0,1}}"}}}},
      {"legacy_110120_forms_r3.g!s",
       {"110120", kHyperplanes, 2, {{Editor::Constraints, "1 0 0\n0 1 0\n-1 -1 4"}}}},
      {"legacy_110120_rays_r4.g!s", {"110120", kRays, 3, {{Editor::Constraints, "1 1 0 0\n1 0 1 0"}}}},
      {"legacy_120411_dirichlet_r3.g!s",
       {"120411",
        kDirichlet,
        2,
        {{Editor::QForm, "{{-1,0,0},{0,1,0},{0,0,1}}"},
         {Editor::PointQ, "{1,0,0}"},
         {Editor::WordLength, "5"},
         {Editor::GenMatrix, "{{2,1,0},{1,1,0},{0,0,1}}\n{{1,0,0},{0,-1,0},{0,0,1}}"}}}},
      {"legacy_120411_rays_r3.g!s", {"120411", kRays, 2, {{Editor::Constraints, "1 0 0\n1 1 0"}}}},
      {"legacy_140930_dirichlet_r4.g!s",
       {"140930",
        kDirichlet,
        3,
        {{Editor::QForm, "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}"},
         {Editor::PointQ, "{1,0,0,0}"},
         {Editor::WordLength, "3"},
         {Editor::GenMatrix, matricesR4}}}},
      {"legacy_140930_forms_r3.g!s",
       {"140930", kHyperplanes, 2, {{Editor::Constraints, "1 0 0\n0 1 0\n0 0 1\n-1 -1 -1"}}}},
  };
  for (const auto& c : cases) ExpectReadGives(ReadProjectLines(LoadData(c.file)), c.read, c.file);
}

TEST(ProjectFileLegacy, ShortButCompleteFiles) {
  const struct {
    Lines lines;
    ExpectedRead read;
  } cases[] = {
      // a "101008" file without vectors sets only the kind
      {{"g!s", "101008"}, {"101008", kHyperplanes, 0, {}}},
      // exactly the eight lines of "030904"; anything after them is not read either
      {{"g!s", "030904", "", "", "", "", "", ""}, {"030904", kHyperplanes, 0, {}}},
      {{"g!s", "030904", "1", "2", "3", "4", "5", "6", "7"}, {"030904", kHyperplanes, 0, {}}},
      {{"g!s", "140930", "6"}, {"140930", kRays, 2, {{Editor::Constraints, ""}}}},
      // no matrices between the markers
      {{"g!s", "140930", "5", "0", "q", "1", "p", "2", "w", "3", "4"},
       {"140930",
        kDirichlet,
        2,
        {{Editor::QForm, "q"}, {Editor::PointQ, "p"}, {Editor::WordLength, "w"}, {Editor::GenMatrix, ""}}}},
      {{"g!s", "110120", "1", "0", "q", "1", "p", "2", "x", "3", "w", "4", "5"},
       {"110120",
        kDirichlet,
        3,
        {{Editor::QForm, "q"}, {Editor::PointQ, "p"}, {Editor::WordLength, "w"}, {Editor::GenMatrix, ""}}}},
  };
  for (const auto& c : cases) ExpectReadGives(ReadProjectLines(c.lines), c.read, c.lines[1]);
}

// ---------------------------------------------------------------------------
// Kind codes.

// The smallest valid rest of a file of the version for the expected kind.
Lines BodyFor(const std::string& version, int32_t kind) {
  if (kind != kDirichlet) return {"1 2 3"};
  if (version == "160322") return {"#0", "q", "#1", "p", "#2", "w", "#3", "m", "#4", "c"};
  if (version == "140930") return {"0", "q", "1", "p", "2", "w", "3", "m", "4"};
  return {"0", "q", "1", "p", "2", "x", "3", "w", "4", "m", "5"};
}

struct KindCase {
  std::string code;
  bool ok;
  int32_t kind, coordHigh;
};

void ExpectKindCodes(const std::string& version, const std::vector<KindCase>& cases) {
  for (const KindCase& c : cases) {
    SCOPED_TRACE(version + " kind code \"" + c.code + "\"");
    Lines lines = {"g!s", version, c.code};
    for (std::string& line : BodyFor(version, c.ok ? c.kind : kHyperplanes)) lines.push_back(std::move(line));
    const ProjectRead read = ReadProjectLines(lines);
    if (!c.ok) {
      ExpectNothingRead(read);
      EXPECT_EQ(read.error, kCouldNotRead);
      continue;
    }
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.input.inputKind, c.kind);
    EXPECT_EQ(read.input.coordHigh, c.coordHigh);
    EXPECT_TRUE(read.setsCoordHigh);
    EXPECT_EQ(read.Sets(Editor::Constraints), c.kind != kDirichlet);
    EXPECT_EQ(read.Sets(Editor::QForm), c.kind == kDirichlet);
  }
}

TEST(ProjectFileKindCode, TheCurrentCodeFrom120411On) {
  const std::vector<KindCase> cases = {
      {"0", true, kHyperplanes, 3}, {"1", true, kDirichlet, 3}, {"2", true, kRays, 3},
      {"4", true, kHyperplanes, 2}, {"5", true, kDirichlet, 2}, {"6", true, kRays, 2},
      {" 5 ", true, kDirichlet, 2}, {"+4", true, kHyperplanes, 2},
      // codes the format does not define
      {"3", false, 0, 0}, {"7", false, 0, 0}, {"8", false, 0, 0}, {"-1", false, 0, 0}, {"-4", false, 0, 0},
      // not integers
      {"", false, 0, 0}, {"x", false, 0, 0}, {"1.5", false, 0, 0}, {"0x4", false, 0, 0}, {"4 5", false, 0, 0},
      {"99999999999", false, 0, 0}};
  for (const char* version : {"160322", "140930", "120411"}) ExpectKindCodes(version, cases);
}

TEST(ProjectFileKindCode, TheOlderCodeOf110120) {
  ExpectKindCodes("110120", {{"0", true, kHyperplanes, 3},
                             {"1", true, kDirichlet, 3},
                             {"2", true, kRays, 3},
                             {"3", true, kHyperplanes, 2},
                             {"4", true, kDirichlet, 2},
                             {"6", true, kDirichlet, 2},
                             {"100", true, kDirichlet, 2},
                             {"-1", false, 0, 0},
                             {"two", false, 0, 0}});
}

// ---------------------------------------------------------------------------
// Failures: all or nothing.

TEST(ProjectFileFailure, EveryErrorReadsNothing) {
  const std::string unknown = "Unknown project file version: ";
  const struct {
    std::string what;
    Lines lines;
    std::string message;
  } cases[] = {
      {"empty file", {}, "Not a project file"},
      {"header in capitals", {"G!S", "160322", "0", "1 0 0 0"}, "Not a project file"},
      {"header with a blank", {"g!s ", "160322", "0", "1 0 0 0"}, "Not a project file"},
      {"other text", {"1 0 0 0", "0 1 0 0"}, "Not a project file"},
      {"header only", {"g!s"}, kCouldNotRead},
      {"unknown version", {"g!s", "170101", "0", "1 0 0 0"}, unknown + "170101"},
      {"version between the known ones", {"g!s", "150000", "0"}, unknown + "150000"},
      {"version not an integer", {"g!s", "v2", "0", "1 0 0 0"}, unknown + "v2"},
      {"version with a leading zero", {"g!s", "0160322", "0"}, unknown + "0160322"},
      {"empty version", {"g!s", "", "0"}, unknown},
      {"no kind line", {"g!s", "160322"}, kCouldNotRead},
      {"no kind line, 110120", {"g!s", "110120"}, kCouldNotRead},
      {"030904 of seven lines", {"g!s", "030904", "1", "0", "2", "0", "0"}, kCouldNotRead},
      {"030904 of two lines", {"g!s", "030904"}, kCouldNotRead},
      // the current Dirichlet layout
      {"no #0", {"g!s", "160322", "5", "q", "#1", "p", "#2", "w", "#3", "#4", "c"}, kCouldNotRead},
      {"#0 as the last line", {"g!s", "160322", "5", "#0"}, kCouldNotRead},
      {"no #2", {"g!s", "160322", "1", "#0", "q", "#1", "p", "w", "#3", "#4", "c"}, kCouldNotRead},
      {"markers out of order", {"g!s", "160322", "1", "#0", "q", "#2", "w", "#1", "p", "#3", "#4", "c"}, kCouldNotRead},
      {"#4 as the last line", {"g!s", "160322", "1", "#0", "q", "#1", "p", "#2", "w", "#3", "m", "#4"}, kCouldNotRead},
      // 110120 and 120411
      {"no marker 0", {"g!s", "110120", "1", "q", "1", "p", "2", "x", "3", "w", "4", "m", "5"}, kCouldNotRead},
      {"no marker 1", {"g!s", "120411", "5", "0", "q", "p", "2", "x", "3", "w", "4", "m", "5"}, kCouldNotRead},
      // "2" makes the reader skip one more line, so "3" is not where it must be
      {"2 without its line", {"g!s", "110120", "1", "0", "q", "1", "p", "2", "3", "w", "4", "m", "5"}, kCouldNotRead},
      {"no marker 4", {"g!s", "110120", "7", "0", "q", "1", "p", "x", "3", "w", "m", "5"}, kCouldNotRead},
      {"no line 5", {"g!s", "120411", "1", "0", "q", "1", "p", "2", "x", "3", "w", "4", "m1", "m2"}, kCouldNotRead},
      {"ends after the base point", {"g!s", "110120", "1", "0", "q", "1", "p"}, kCouldNotRead},
      // 140930
      {"no marker 2", {"g!s", "140930", "1", "0", "q", "1", "p", "w", "3", "m", "4"}, kCouldNotRead},
      {"no line 4", {"g!s", "140930", "5", "0", "q", "1", "p", "2", "w", "3", "m1", "m2"}, kCouldNotRead},
      {"ends after a marker", {"g!s", "140930", "1", "0"}, kCouldNotRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProjectRead read = ReadProjectLines(c.lines);
    ExpectNothingRead(read);
    EXPECT_EQ(read.error, c.message);
  }
}

// Every line is read inside the list (the sanitizer build checks the
// accesses): every prefix of every sample either reads or fails cleanly.
TEST(ProjectFileFailure, EveryPrefixOfEverySampleIsSafe) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDataDir)) {
    const std::string name = entry.path().filename().string();
    const Lines lines = LoadData(name);
    ASSERT_TRUE(ReadProjectLines(lines).ok) << name;
    ++files;
    for (size_t n = 0; n < lines.size(); ++n) {
      const ProjectRead read = ReadProjectLines(Lines(lines.begin(), lines.begin() + static_cast<long>(n)));
      if (!read.ok) {
        SCOPED_TRACE(name + " cut to " + std::to_string(n) + " lines");
        ExpectNothingRead(read);
      }
    }
  }
  EXPECT_GT(files, 0) << "no samples in " << kDataDir;
}

// ---------------------------------------------------------------------------
// Lines and files.

TEST(ProjectFileText, SplitLinesAtEveryLineEnd) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {" \t \r\n", {" \t "}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << '"' << c.text << '"';
}

// A file read whole gives what the same file read line by line gives: every
// sample with each kind of line end, every byte prefix of it, and the ends
// a file of vectors may have.
TEST(ProjectFileText, ReadWholeAsLineByLine) {
  auto expectSame = [](const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const ProjectRead whole = ReadProjectText(text), byLines = ReadProjectLines(SplitLines(text));
    EXPECT_EQ(whole.ok, byLines.ok);
    EXPECT_EQ(whole.error, byLines.error);
    EXPECT_EQ(whole.fileVersion, byLines.fileVersion);
    EXPECT_EQ(whole.input.inputKind, byLines.input.inputKind);
    EXPECT_EQ(whole.input.coordHigh, byLines.input.coordHigh);
    EXPECT_EQ(whole.setsCoordHigh, byLines.setsCoordHigh);
    EXPECT_EQ(whole.input.texts, byLines.input.texts);
    for (Editor e : kEditors) EXPECT_EQ(whole.Sets(e), byLines.Sets(e)) << static_cast<int>(e);
  };
  auto withLineEnds = [](const std::string& text, const std::string& end) {
    std::string changed;
    for (char c : text) changed += c == '\n' ? end : std::string(1, c);
    return changed;
  };
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDataDir)) {
    const std::string bytes = ReadBytes(entry.path());
    ++files;
    for (const char* end : {"\n", "\r\n", "\r"}) {
      const std::string text = withLineEnds(bytes, end);
      for (size_t n = 0; n <= text.size(); ++n) expectSame(text.substr(0, n));
    }
  }
  EXPECT_GT(files, 0) << "no samples in " << kDataDir;
  for (const char* text : {"g!s\n160322\n2\n{1, 2, 3, 4}\n\n", "g!s\n160322\n2\n\n{1, 2, 3, 4}\r\n\r\n",
                           "g!s\r\n160322\r\n6\r\r\n1 2 3\n\r4 5 6\r\r", "g!s\n160322\n2\n\n\n",
                           "g!s\n160322\n 4 \n1 2 3", "g!s\n160322\n3\n1 2 3", "g!s\n160322\n1\n1 2 3 4",
                           "g!s\n120411\n6\n1 2 3\n", "g!s\n101008\n1 2 3 4\n5 6 7 8\n", "G!S\n160322\n2\n1 2 3 4"})
    expectSame(text);
}

class ProjectFileDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("project_file_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The names in a folder (the test directory by default), to see that no
  // temporary or copy stays behind.
  std::vector<std::string> Names(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? dir_ : folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(ProjectFileDisk, LoadsAnyLineEnd) {
  const Lines expected = {"g!s", "160322", "4", "1 0 0", "", "0 1 0"};
  const struct {
    std::string what, bytes;
  } cases[] = {
      {"LF", "g!s\n160322\n4\n1 0 0\n\n0 1 0\n"},
      {"CR LF", "g!s\r\n160322\r\n4\r\n1 0 0\r\n\r\n0 1 0\r\n"},
      {"CR", "g!s\r160322\r4\r1 0 0\r\r0 1 0\r"},
      {"no line end at the end", "g!s\n160322\n4\n1 0 0\n\n0 1 0"},
      {"byte order mark", "\xEF\xBB\xBFg!s\r\n160322\r\n4\r\n1 0 0\r\n\r\n0 1 0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir_ / "input.g!s";
    WriteBytes(path, c.bytes);
    Lines lines = {"stale"};
    std::string error;
    ASSERT_TRUE(LoadTextFile(path.string(), lines, error)) << error;
    EXPECT_EQ(lines, expected);
    ExpectReadGives(ReadProjectLines(lines), {"160322", kHyperplanes, 2, {{Editor::Constraints, "1 0 0\n\n0 1 0"}}},
                    c.what);
  }
}

// The text is the file's bytes, line ends and all, but for a byte order
// mark; also from a file whose size the system does not know beforehand.
TEST_F(ProjectFileDisk, LoadsTheBytesAsTheyAre) {
  const std::string lines = "g!s\r\n160322\r\n4\r1 0 0\n\n0 1 0\r\n";
  const struct {
    std::string what, bytes, text;
  } cases[] = {
      {"empty", "", ""},
      {"mixed line ends", lines, lines},
      {"byte order mark", "\xEF\xBB\xBF" + lines, lines},
      {"a mark in the middle", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"long", std::string(200000, '7') + "\n", std::string(200000, '7') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir_ / "input.g!s";
    WriteBytes(path, c.bytes);
    std::string text = "stale", error;
    ASSERT_TRUE(LoadTextFile(path.string(), text, error)) << error;
    EXPECT_EQ(text, c.text);
  }
  std::string text, error;
  ASSERT_TRUE(LoadTextFile("/proc/self/mountinfo", text, error)) << error;
  EXPECT_EQ(text, ReadBytes("/proc/self/mountinfo"));
  EXPECT_FALSE(text.empty());
}

// Only regular files are read: a device would never end, a FIFO would block,
// and a file too large is refused before a byte of it is read.
TEST_F(ProjectFileDisk, LoadFailuresSayWhichFileAndWhy) {
  const fs::path fifo = dir_ / "pipe.g!s";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  fs::create_symlink("/dev/zero", dir_ / "zero.g!s");
  const fs::path huge = dir_ / "huge.g!s";
  WriteBytes(huge, "");
  fs::resize_file(huge, static_cast<std::uintmax_t>(kMaxProjectFileBytes) + 1);  // sparse: no room taken
  const struct {
    fs::path path;
    std::string why;
  } cases[] = {
      {dir_ / "missing.g!s", std::strerror(ENOENT)},
      {dir_, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir_ / "zero.g!s", "not a regular file"},
      {fifo, "not a regular file"},
      {huge, "larger than 1 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    Lines lines = {"kept"};
    std::string error;
    EXPECT_FALSE(LoadTextFile(c.path.string(), lines, error));
    EXPECT_EQ(error.find(c.path.string()), error.find('"') + 1) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(lines, Lines{"kept"});
  }

  // a link to a regular file is read as the file
  WriteBytes(dir_ / "real.g!s", "g!s\n160322\n");
  fs::create_symlink("real.g!s", dir_ / "link.g!s");
  Lines lines;
  std::string error;
  ASSERT_TRUE(LoadTextFile((dir_ / "link.g!s").string(), lines, error)) << error;
  EXPECT_EQ(lines, (Lines{"g!s", "160322"}));
}

TEST_F(ProjectFileDisk, SaveWritesLinesWithLineFeedsAndLeavesNoTemporary) {
  const fs::path path = dir_ / "cube.g!s";
  WriteBytes(path, "an older file that is much longer than the new one\r\n\r\n\r\n\r\n");
  const ProjectInput input = Input(kHyperplanes, 2, Constraints("1 0 0\r\n0 1 0\r\n-1 -1 3"));
  std::string error;
  ASSERT_TRUE(SaveTextFile(path.string(), FillStringList(input), error)) << error;
  EXPECT_EQ(ReadBytes(path), "g!s\n160322\n4\n1 0 0\n0 1 0\n-1 -1 3\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"cube.g!s"});

  Lines lines;
  ASSERT_TRUE(LoadTextFile(path.string(), lines, error)) << error;
  EXPECT_EQ(lines, FillStringList(input));

  // a new file, and an empty list
  const fs::path fresh = dir_ / "empty.g!s";
  ASSERT_TRUE(SaveTextFile(fresh.string(), {}, error)) << error;
  EXPECT_EQ(ReadBytes(fresh), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"cube.g!s", "empty.g!s"}));

  // a name as long as the file system allows still leaves room for the temporary
  const std::string longName = std::string(251, 'n') + ".g!s";
  ASSERT_TRUE(SaveTextFile((dir_ / longName).string(), {"g!s"}, error)) << error;
  EXPECT_EQ(ReadBytes(dir_ / longName), "g!s\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"cube.g!s", "empty.g!s", longName}));
}

TEST_F(ProjectFileDisk, SaveKeepsPermissionsAndLinks) {
  const fs::path real = dir_ / "real.g!s";
  const fs::path link = dir_ / "link.g!s";
  WriteBytes(real, "old\n");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("real.g!s", link);
  std::string error;
  ASSERT_TRUE(SaveTextFile(link.string(), {"g!s", "160322", "0"}, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "g!s\n160322\n0\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.g!s", "real.g!s"}));
}

TEST_F(ProjectFileDisk, FailedSavesLeaveThePreviousState) {
  const Lines lines = {"g!s", "160322", "0", "1 0 0 0"};
  std::string error;

  // a directory that does not exist
  const fs::path nowhere = dir_ / "no such directory" / "cube.g!s";
  EXPECT_FALSE(SaveTextFile(nowhere.string(), lines, error));
  EXPECT_NE(error.find(nowhere.string()), std::string::npos) << error;
  EXPECT_TRUE(Names().empty());

  // a target that is a directory: it stays as it was
  const fs::path folder = dir_ / "folder.g!s";
  fs::create_directory(folder);
  WriteBytes(folder / "inside", "kept");
  error.clear();
  EXPECT_FALSE(SaveTextFile(folder.string(), lines, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadBytes(folder / "inside"), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"folder.g!s"});
}

// Running out of room halfway through the new file must not cost the old one.
// A file size limit makes the write fail whoever runs the test.
TEST_F(ProjectFileDisk, AWriteErrorLeavesTheOldFileIntact) {
  const fs::path path = dir_ / "cube.g!s";
  const std::string old = "g!s\n160322\n0\n1 0 0 0\n";
  WriteBytes(path, old);

  Lines big = {"g!s", "160322", "0"};
  for (int i = 0; i < 10000; ++i) big.push_back("1 2 3 " + std::to_string(i));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string error;
  const bool ok = SaveTextFile(path.string(), big, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"cube.g!s"});
}

// ---------------------------------------------------------------------------
// A save that rewrites the file in place (here: a file with a hard link) keeps
// the old text whole in the file or in NAME~ beside it, whatever happens on
// the way.

struct stat Stat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Numbered lines of at least `bytes` bytes; no line of one tag equals a line
// of another, so a file torn between two texts equals neither.
Lines NumberedLines(const std::string& tag, size_t bytes) {
  Lines lines;
  for (size_t total = 0; total < bytes; total += lines.back().size() + 1)
    lines.push_back(tag + " " + std::to_string(lines.size()));
  return lines;
}

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// Texts of megabytes compared without printing them (gtest's diff of two
// such strings would take gigabytes): where they part, if they do.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, differing from byte " << (parted.first - actual.begin());
}

// The hook of the in-place writes for one scope.
class InPlaceHook {
 public:
  explicit InPlaceHook(std::function<bool(int64_t)> hook) { SetInPlaceWriteHookForTests(std::move(hook)); }
  ~InPlaceHook() { SetInPlaceWriteHookForTests({}); }
  InPlaceHook(const InPlaceHook&) = delete;
  InPlaceHook& operator=(const InPlaceHook&) = delete;
};

class ProjectFileInPlace : public ProjectFileDisk {
 protected:
  // cube.g!s with the old text and a hard link other.g!s in a folder of its own
  fs::path LinkedFile(const std::string& folderName) {
    const fs::path folder = dir_ / folderName;
    fs::create_directory(folder);
    const fs::path cube = folder / "cube.g!s";
    WriteBytes(cube, old_);
    EXPECT_EQ(::link(cube.c_str(), (folder / "other.g!s").c_str()), 0) << std::strerror(errno);
    return cube;
  }
  void ExpectStillLinked(const fs::path& cube) {
    const fs::path other = cube.parent_path() / "other.g!s";
    EXPECT_EQ(Stat(other).st_ino, Stat(cube).st_ino);
    EXPECT_EQ(Stat(cube).st_nlink, 2u);
  }
  const std::string old_ = Joined(NumberedLines("old", 5000000));
};

// A write error halfway: the old text goes back into the file from the copy,
// and where that fails too, the copy stays and the error says where it is.
TEST_F(ProjectFileInPlace, AWriteErrorHalfwayLeavesTheOldTextWhole) {
  const struct {
    const char* what;
    size_t newBytes;
    int64_t failFrom;   // the first block at or after this offset fails
    bool keepsFailing;  // and so does every one after it, those that put the old text back among them
    const char* saveTo;
  } cases[] = {
      {"a longer text, failing at the first block", 6000000, 0, false, "cube.g!s"},
      {"a longer text, failing halfway", 6000000, 2500000, false, "cube.g!s"},
      {"a shorter text, failing halfway", 4000000, 2000000, false, "cube.g!s"},
      {"a shorter text, failing at its last block", 4000000, 3000000, false, "cube.g!s"},
      {"a longer text, and the old one cannot go back", 6000000, 2500000, true, "cube.g!s"},
      {"a shorter text, and the old one cannot go back", 4000000, 2500000, true, "cube.g!s"},
      {"nothing written, and the old text cannot go back", 6000000, 0, true, "cube.g!s"},
      {"through a symbolic link, and the old text cannot go back", 4000000, 1000000, true, "soft.g!s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cube = LinkedFile(c.what);
    const fs::path folder = cube.parent_path();
    if (std::string(c.saveTo) == "soft.g!s") fs::create_symlink("cube.g!s", folder / "soft.g!s");
    const std::vector<std::string> before = Names(folder);
    const Lines lines = NumberedLines("new", c.newBytes);

    bool failed = false;
    std::string error;
    bool ok;
    {
      InPlaceHook hook([&](int64_t offset) {
        if (offset < c.failFrom || (failed && !c.keepsFailing)) return true;
        failed = true;
        return false;
      });
      ok = SaveTextFile((folder / c.saveTo).string(), lines, error);
    }
    ASSERT_TRUE(failed) << "the hook never failed a block";
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.find("Could not save \"" + (folder / c.saveTo).string() + "\": " + std::strerror(EIO)), 0u)
        << error;
    const fs::path copy = folder / "cube.g!s~";
    if (c.keepsFailing) {
      EXPECT_NE(error.find("; the previous text is in \"" + copy.string() + "\""), std::string::npos) << error;
      EXPECT_TRUE(SameText(ReadBytes(copy), old_));
      std::vector<std::string> withCopy = before;
      withCopy.push_back("cube.g!s~");
      std::sort(withCopy.begin(), withCopy.end());
      EXPECT_EQ(Names(folder), withCopy);
    } else {
      EXPECT_EQ(error.find("previous text"), std::string::npos) << error;
      EXPECT_TRUE(SameText(ReadBytes(cube), old_));
      EXPECT_EQ(Names(folder), before);
    }
    ExpectStillLinked(cube);
  }
}

// A save killed at any moment of the rewrite may leave the file torn, but the
// copy beside it holds the old text whole from before the file first changed
// (the reservation grows a file with NUL bytes); nothing else is left.
TEST_F(ProjectFileInPlace, ASaveKilledHalfwayLeavesTheOldTextBesideTheFile) {
  const struct {
    size_t newBytes;
    int64_t killFrom;  // killed before the first block at or after this offset
  } cases[] = {
      {6000000, 0}, {6000000, 3000000}, {6000000, 5000000}, {4000000, 0}, {4000000, 2000000}, {4000000, 3000000},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.newBytes) + " bytes, killed at " + std::to_string(c.killFrom);
    SCOPED_TRACE(what);
    const fs::path cube = LinkedFile(what);
    const Lines lines = NumberedLines("new", c.newBytes);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetInPlaceWriteHookForTests([&](int64_t offset) {
        if (offset >= c.killFrom) ::raise(SIGKILL);
        return true;
      });
      std::string error;
      SaveTextFile(cube.string(), lines, error);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed halfway";

    const std::string file = ReadBytes(cube);
    const fs::path copy = cube.parent_path() / "cube.g!s~";
    ASSERT_TRUE(fs::exists(copy)) << "no copy while the file was rewritten";
    EXPECT_TRUE(SameText(ReadBytes(copy), old_));
    if (c.killFrom > 0) {
      EXPECT_FALSE(file == old_) << "the kill came before the file changed";
    }
    EXPECT_EQ(Names(cube.parent_path()), (std::vector<std::string>{"cube.g!s", "cube.g!s~", "other.g!s"}));
    ExpectStillLinked(cube);

    // the leftover is the user's: opening the file reads the file alone
    std::string text, error;
    ASSERT_TRUE(LoadTextFile(cube.string(), text, error)) << error;
    EXPECT_TRUE(SameText(text, file));
    EXPECT_TRUE(SameText(ReadBytes(copy), old_));
  }
}

// A name that is taken (the leftover of a killed save, or the user's own
// file) is never read, written or removed: the copy takes the next free name
// and only it goes again; with every name taken the file is rewritten without
// a copy.
TEST_F(ProjectFileInPlace, TakenCopyNamesAreLeftAlone) {
  std::vector<std::string> allTaken = {"cube.g!s~"};
  for (int n = 2; n <= 10; ++n) allTaken.push_back("cube.g!s~" + std::to_string(n));
  const struct {
    const char* what;
    std::vector<std::string> taken;  // files of the user's own
    const char* danglingLink;        // a link of that name to a file not there, or ""
    const char* copy;                // the name the save copies the old text to, or "" for none
  } cases[] = {
      {"nothing taken", {}, "", "cube.g!s~"},
      {"a leftover", {"cube.g!s~"}, "", "cube.g!s~2"},
      {"two leftovers", {"cube.g!s~", "cube.g!s~2"}, "", "cube.g!s~3"},
      {"a gap", {"cube.g!s~2"}, "", "cube.g!s~"},
      {"a link to a file not there", {}, "cube.g!s~", "cube.g!s~2"},
      {"every name taken", allTaken, "", ""},
  };
  const Lines lines = {"g!s", "160322", "4", "1 0 0"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cube = LinkedFile(c.what);
    const fs::path folder = cube.parent_path();
    for (const std::string& name : c.taken) WriteBytes(folder / name, "mine: " + name);
    if (*c.danglingLink) fs::create_symlink("mine.txt", folder / c.danglingLink);
    const std::vector<std::string> before = Names(folder);

    // what is beside the file while it is rewritten
    std::vector<std::string> during;
    std::string copied;
    std::string error;
    bool ok;
    {
      InPlaceHook hook([&](int64_t offset) {
        if (offset == 0) {
          during = Names(folder);
          if (*c.copy) copied = ReadBytes(folder / c.copy);
        }
        return true;
      });
      ok = SaveTextFile(cube.string(), lines, error);
    }
    ASSERT_TRUE(ok) << error;
    std::vector<std::string> expectedDuring = before;
    if (*c.copy) expectedDuring.push_back(c.copy);
    std::sort(expectedDuring.begin(), expectedDuring.end());
    EXPECT_EQ(during, expectedDuring);
    if (*c.copy) {
      EXPECT_TRUE(SameText(copied, old_));
    }

    EXPECT_EQ(ReadBytes(cube), Joined(lines));
    EXPECT_EQ(Names(folder), before);
    for (const std::string& name : c.taken) EXPECT_EQ(ReadBytes(folder / name), "mine: " + name);
    if (*c.danglingLink) {
      EXPECT_TRUE(fs::is_symlink(folder / c.danglingLink));
    }
    ExpectStillLinked(cube);
  }
}

// The question before a save is about the name that will be written.
TEST_F(ProjectFileDisk, SaveTargetAsksAboutTheFinalName) {
  WriteBytes(dir_ / "cube.g!s", "");
  WriteBytes(dir_ / "plain", "");
  WriteBytes(dir_ / "notes.txt", "");
  fs::create_symlink("nowhere.g!s", dir_ / "link.g!s");
  const struct {
    std::string chosen;
    bool replace;
    std::string asked;   // "" when nothing is asked
    std::string target;  // "" when nothing is to be written
  } cases[] = {
      {"cube", false, "cube.g!s", ""},
      {"cube", true, "cube.g!s", "cube.g!s"},
      {"cube.g!s", false, "cube.g!s", ""},
      {"plain", false, "", "plain.g!s"},
      {"notes.txt", true, "notes.txt", "notes.txt"},
      {"link", false, "link.g!s", ""},
      {"new", false, "", "new.g!s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen + (c.replace ? ", replace" : ", keep"));
    std::vector<std::string> asked;
    const auto target = ConfirmedSaveTarget((dir_ / c.chosen).string(), kProjectExtension, [&](const std::string& p) {
      asked.push_back(p);
      return c.replace;
    });
    EXPECT_EQ(asked,
              c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{(dir_ / c.asked).string()});
    EXPECT_EQ(target, c.target.empty() ? std::nullopt : std::optional<std::string>((dir_ / c.target).string()));
  }
}

// ---------------------------------------------------------------------------
// Saving as an ordinary user: the file system's protection then holds for
// the program too (root passes over most of it, and CI runs as root).

struct User {
  uid_t uid;
  gid_t gid;
};

// The user the cases run as: the one running the tests, or "nobody" when that
// is root; nothing when root has no ordinary user to become.
std::optional<User> OrdinaryUser() {
  if (::geteuid() != 0) return User{::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) return std::nullopt;
  return User{nobody->pw_uid, nobody->pw_gid};
}

// Runs body in a child process that has become user; its answer comes back
// through a pipe.
std::string RunAs(const User& user, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child process";
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
      answer = "could not become the user";
    else
      answer = body();
    const ssize_t written = ::write(fds[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return answer;
}

class ProjectFileAsUser : public ProjectFileDisk {
 protected:
  void SetUp() override {
    ProjectFileDisk::SetUp();
    const auto user = OrdinaryUser();
    if (!user) GTEST_SKIP() << "running as root, and there is no user \"nobody\" to save as";
    user_ = *user;
    Own(dir_);
  }
  void TearDown() override {
    // a folder the cases made read-only must be emptied by the tests' user
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    ProjectFileDisk::TearDown();
  }
  void Own(const fs::path& path) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(path.c_str(), user_.uid, user_.gid), 0) << path;
    }
  }
  // cube.g!s holding text, with mode, in a folder of the user's own; the file
  // is the user's or root's.
  fs::path FileInFolder(const std::string& folderName, const std::string& text, bool usersFile, int mode) {
    const fs::path folder = dir_ / folderName;
    fs::create_directory(folder);
    Own(folder);
    const fs::path cube = folder / "cube.g!s";
    WriteBytes(cube, text);
    if (usersFile) Own(cube);
    EXPECT_EQ(::chmod(cube.c_str(), static_cast<mode_t>(mode)), 0);
    return cube;
  }
  // The save as the user: "saved" or "refused: " and the error.
  std::string SaveAsUser(const fs::path& path, const Lines& lines, rlim_t sizeLimit = RLIM_INFINITY) {
    return RunAs(user_, [&] {
      if (sizeLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {sizeLimit, sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::string error;
      return SaveTextFile(path.string(), lines, error) ? std::string("saved") : "refused: " + error;
    });
  }
  User user_{};
};

TEST_F(ProjectFileAsUser, TheFileKeepsItsProtectionOwnerAndNames) {
  const std::string old = "g!s\n160322\n0\n1 0 0 0\n";
  const Lines lines = {"g!s", "160322", "4", "1 0 0"};
  const std::string written = "g!s\n160322\n4\n1 0 0\n";
  Lines big = {"g!s", "160322", "0"};
  for (int i = 0; i < 2000; ++i) big.push_back("1 2 3 " + std::to_string(i));

  const struct {
    const char* name;
    int fileMode;       // of cube.g!s, which holds the old text
    int folderMode;     // of the folder, once the files are in place
    bool othersFile;    // cube.g!s belongs to root, not to the user
    const char* extra;  // "hard" or "soft": another name of cube.g!s; "dangling": a link to a file not there
    std::string saveTo;
    const Lines* lines;
    rlim_t sizeLimit;
    std::string answer;  // "saved", or what the refusal says
  } cases[] = {
      {"a read-only file", 0444, 0755, false, "", "cube.g!s", &lines, RLIM_INFINITY, "the file is write-protected"},
      {"a read-only file in a read-only folder", 0444, 0555, false, "", "cube.g!s", &lines, RLIM_INFINITY,
       "the file is write-protected"},
      {"a writable file in a read-only folder", 0640, 0555, false, "", "cube.g!s", &lines, RLIM_INFINITY, "saved"},
      {"a new file in a read-only folder", 0640, 0555, false, "", "new.g!s", &lines, RLIM_INFINITY,
       std::strerror(EACCES)},
      {"a read-only folder and no room for the new text", 0640, 0555, false, "", "cube.g!s", &big, 4096,
       std::strerror(EFBIG)},
      {"a file with a hard link", 0600, 0755, false, "hard", "cube.g!s", &lines, RLIM_INFINITY, "saved"},
      {"a file with a hard link and no room for the new text", 0600, 0755, false, "hard", "cube.g!s", &big, 4096,
       std::strerror(EFBIG)},
      {"a symbolic link", 0600, 0755, false, "soft", "other.g!s", &lines, RLIM_INFINITY, "saved"},
      {"a symbolic link to a file not there yet", 0600, 0755, false, "dangling", "other.g!s", &lines, RLIM_INFINITY,
       "saved"},
      {"another user's file that anyone may write", 0666, 0755, true, "", "cube.g!s", &lines, RLIM_INFINITY, "saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.othersFile && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << c.name << ": only root can give a file to another user\n";
      continue;
    }
    const fs::path cube = FileInFolder(c.name, old, !c.othersFile, c.fileMode);
    const fs::path folder = cube.parent_path();
    const std::string extra = c.extra;
    if (extra == "hard") {
      ASSERT_EQ(::link(cube.c_str(), (folder / "other.g!s").c_str()), 0);
    }
    if (extra == "soft") fs::create_symlink("cube.g!s", folder / "other.g!s");
    if (extra == "dangling") fs::create_symlink("later.g!s", folder / "other.g!s");
    if (!extra.empty()) Own(folder / "other.g!s");
    const struct stat before = Stat(cube);
    ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(c.folderMode)), 0);

    const std::string answer = SaveAsUser(folder / c.saveTo, *c.lines, c.sizeLimit);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const bool saved = c.answer == "saved";
    if (saved) {
      EXPECT_EQ(answer, "saved");
    } else {
      EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << answer;
      EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
    }

    // what the user wrote went where it was meant to, and nothing else changed
    if (extra == "dangling") {
      EXPECT_EQ(ReadBytes(cube), old);
      EXPECT_EQ(ReadBytes(folder / "later.g!s"), written);
    } else if (c.saveTo == "new.g!s") {
      EXPECT_FALSE(fs::exists(folder / "new.g!s"));
      EXPECT_EQ(ReadBytes(cube), old);
    } else {
      EXPECT_EQ(ReadBytes(cube), saved ? written : old);
      const struct stat after = Stat(cube);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
    if (extra == "hard") {
      EXPECT_EQ(Stat(folder / "other.g!s").st_ino, Stat(cube).st_ino);
    }
    if (extra == "soft" || extra == "dangling") {
      EXPECT_TRUE(fs::is_symlink(folder / "other.g!s"));
    }
    // no temporary left behind
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    const size_t files = extra.empty() ? 1 : extra == "dangling" ? 3 : 2;
    EXPECT_EQ(names.size(), files) << ::testing::PrintToString(names);
  }
}

// The copy of the old text that a failed in-place rewrite leaves lets no one
// read it who could not read the file: it keeps the file's owner, group and
// read and write bits, or is the saving user's alone.
TEST_F(ProjectFileAsUser, AKeptCopyIsNoMoreReadableThanTheFile) {
  const std::string old = "g!s\n160322\n0\n1 0 0 0\n";
  const struct {
    const char* name;
    bool rootSaves;  // root saves, not the user
    bool usersFile;  // cube.g!s belongs to the user, not to root
    int fileMode;
    int copyMode;  // the copy belongs to the user in every case
  } cases[] = {
      {"the user's file", false, true, 0640, 0640},
      {"the user's program", false, true, 0750, 0640},
      {"root's file that anyone may write", false, false, 0666, 0600},
      {"the user's file saved by root", true, true, 0604, 0604},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.rootSaves || !c.usersFile) && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << c.name << ": only root can save or own another user's file\n";
      continue;
    }
    const fs::path cube = FileInFolder(c.name, old, c.usersFile, c.fileMode);
    const fs::path folder = cube.parent_path();
    ASSERT_EQ(::link(cube.c_str(), (folder / "other.g!s").c_str()), 0);

    // every block fails, also those that would put the old text back
    const auto saveFailing = [&] {
      InPlaceHook hook([](int64_t) { return false; });
      std::string error;
      return SaveTextFile(cube.string(), {"g!s", "160322", "4", "1 0 0"}, error) ? std::string("saved")
                                                                                 : "refused: " + error;
    };
    const std::string answer = c.rootSaves ? saveFailing() : RunAs(user_, saveFailing);
    const fs::path copy = folder / "cube.g!s~";
    EXPECT_NE(answer.find("the previous text is in \"" + copy.string() + "\""), std::string::npos) << answer;
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadBytes(copy), old);
    const struct stat st = Stat(copy);
    EXPECT_EQ(st.st_uid, user_.uid);
    EXPECT_EQ(st.st_gid, user_.gid);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.copyMode));
  }
}

// ---------------------------------------------------------------------------
// Save As names and captions.

TEST(ProjectFileNames, ExtensionRuleAndCaption) {
  const struct {
    std::string chosen, saved, caption;
  } cases[] = {
      {"cube", "cube.g!s", "cube"},
      {"/home/u/cube", "/home/u/cube.g!s", "cube"},
      {"/home/u/cube.g!s", "/home/u/cube.g!s", "cube"},
      {"cube.txt", "cube.txt", "cube"},
      {"/home/u/my.cube.dat", "/home/u/my.cube.dat", "my.cube"},
      // only a three-character extension stays
      {"cube.tx", "cube.tx.g!s", "cube.tx"},
      {"cube.text", "cube.text.g!s", "cube.text"},
      {"a.b", "a.b.g!s", "a.b"},
      {"/home/u.dir/cube", "/home/u.dir/cube.g!s", "cube"},
      // characters, not bytes
      {"/home/u/würfel", "/home/u/würfel.g!s", "würfel"},
      {"/home/u/würfel.äöü", "/home/u/würfel.äöü", "würfel"},
  };
  for (const auto& c : cases) {
    const std::string saved = FinalFileName(c.chosen, kProjectExtension);
    EXPECT_EQ(saved, c.saved) << c.chosen;
    EXPECT_EQ(CaptionAfterSaveAs(saved), c.caption) << c.chosen;
  }
  // a bare name shorter than the cut leaves nothing for the caption
  EXPECT_EQ(CaptionAfterSaveAs("/home/u/abc"), "");
}

}  // namespace
