#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
  // The names in the test directory, to see that no temporary stays behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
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

TEST_F(ProjectFileDisk, LoadFailuresSayWhichFile) {
  for (const fs::path& path : {dir_ / "missing.g!s", dir_}) {
    Lines lines;
    std::string error;
    EXPECT_FALSE(LoadTextFile(path.string(), lines, error)) << path;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(ProjectFileDisk, SaveWritesLinesWithLineFeedsAndLeavesNoTemporary) {
  const fs::path path = dir_ / "cube.g!s";
  WriteBytes(path, "an older file that is much longer than the new one\r\n\r\n\r\n\r\n");
  const ProjectInput input = Input(kHyperplanes, 2, Constraints("1 0 0\r\n0 1 0\r\n-1 -1 3"));
  std::string error;
  ASSERT_TRUE(SaveTextFileAtomically(path.string(), FillStringList(input), error)) << error;
  EXPECT_EQ(ReadBytes(path), "g!s\n160322\n4\n1 0 0\n0 1 0\n-1 -1 3\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"cube.g!s"});

  Lines lines;
  ASSERT_TRUE(LoadTextFile(path.string(), lines, error)) << error;
  EXPECT_EQ(lines, FillStringList(input));

  // a new file, and an empty list
  const fs::path fresh = dir_ / "empty.g!s";
  ASSERT_TRUE(SaveTextFileAtomically(fresh.string(), {}, error)) << error;
  EXPECT_EQ(ReadBytes(fresh), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"cube.g!s", "empty.g!s"}));

  // a name as long as the file system allows still leaves room for the temporary
  const std::string longName = std::string(251, 'n') + ".g!s";
  ASSERT_TRUE(SaveTextFileAtomically((dir_ / longName).string(), {"g!s"}, error)) << error;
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
  ASSERT_TRUE(SaveTextFileAtomically(link.string(), {"g!s", "160322", "0"}, error)) << error;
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
  EXPECT_FALSE(SaveTextFileAtomically(nowhere.string(), lines, error));
  EXPECT_NE(error.find(nowhere.string()), std::string::npos) << error;
  EXPECT_TRUE(Names().empty());

  // a target that is a directory: it stays as it was
  const fs::path folder = dir_ / "folder.g!s";
  fs::create_directory(folder);
  WriteBytes(folder / "inside", "kept");
  error.clear();
  EXPECT_FALSE(SaveTextFileAtomically(folder.string(), lines, error));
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
  const bool ok = SaveTextFileAtomically(path.string(), big, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"cube.g!s"});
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
    const std::string saved = WithProjectExtension(c.chosen);
    EXPECT_EQ(saved, c.saved) << c.chosen;
    EXPECT_EQ(CaptionAfterSaveAs(saved), c.caption) << c.chosen;
  }
  // a bare name shorter than the cut leaves nothing for the caption
  EXPECT_EQ(CaptionAfterSaveAs("/home/u/abc"), "");
}

}  // namespace
