// Whole computations through the headless program: a project file of each
// input kind in, the report and the rewritten editor out, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kData = std::string(QUORVEL_TEST_DATA) + "/e2e/";

struct ProgramRun {
  int exitCode;
  std::string out;
};

ProgramRun ComputeReport(const std::string& arguments) {
  const std::string command = std::string(COMPUTE_REPORT) + " " + arguments + " 2>/dev/null";
  ProgramRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  const char* name;     // NAME.g!s in, NAME.expected out
  const char* options;  // before the file
};

class EndToEnd : public testing::TestWithParam<Case> {};

TEST_P(EndToEnd, ReportAndEditorAsExpected) {
  const Case c = GetParam();
  const ProgramRun run = ComputeReport(std::string(c.options) + " '" + kData + c.name + ".g!s'");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, Slurp(kData + c.name + ".expected"));
}

// The same answers whatever the number of Dirichlet workers.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EndToEnd,
    testing::Values(Case{"hyperplanes_r4_cube", "--workers 3"}, Case{"hyperplanes_r4_not_pointed", "--workers 3"},
                    Case{"hyperplanes_r3_half_plane", "--workers 3"}, Case{"rays_r4_linearity", "--workers 3"},
                    Case{"rays_r3_square", "--workers 3"}, Case{"dirichlet_r3_modular", "--workers 1"},
                    Case{"dirichlet_r3_modular", "--workers 5"}, Case{"dirichlet_r4_simplex", "--workers 2"},
                    Case{"dirichlet_r4_simplex", "--workers 8"},
                    Case{"sorted_r4_cube", "--workers 3 --sort-before --sort-after"},
                    // a file that loads nothing: the start-up example is computed
                    Case{"legacy_030904_start", "--workers 3"}),
    [](const testing::TestParamInfo<Case>& info) {
      return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

TEST(EndToEndFailures, ExitCodes) {
  EXPECT_EQ(ComputeReport("'" + kData + "unreadable.g!s'").exitCode, 1);      // nothing computed
  EXPECT_EQ(ComputeReport("'" + kData + "not_a_project.g!s'").exitCode, 2);   // not opened
  EXPECT_EQ(ComputeReport("'" + kData + "no_such_file.g!s'").exitCode, 2);
  EXPECT_EQ(ComputeReport("--workers 0 x.g!s").exitCode, 2);
}

}  // namespace
