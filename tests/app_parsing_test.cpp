// Reading the input editors: the tuple reader's character rules, the lists
// of 1-forms or rays, the generating matrices and the Dirichlet fields with
// their corrections and messages.
#include <gtest/gtest.h>

#include <ostream>

#include "ExactBuilders.h"
#include "Parsing.h"

namespace {

using namespace std::string_literals;

// One status-bar message and whether it beeped; the defaulted == lets whole message lists be
// compared with EXPECT_EQ.
struct Message {
  std::string text;
  bool beep = false;
  bool operator==(const Message&) const = default;
};
// gtest calls this to print a Message in a failure, marking beeping ones with "+beep".
void PrintTo(const Message& m, std::ostream* os) { *os << '"' << m.text << '"' << (m.beep ? " +beep" : ""); }
using Messages = std::vector<Message>;

// The status bar of the tests.
struct StatusBar {
  Messages messages;
  // The callback captures this, so the StatusBar must outlive every call made through it.
  Informer informer() {
    return [this](const std::string& text, bool beep) { messages.push_back({text, beep}); };
  }
};

// Written into every component before a read, so components the reader did not store can be told
// apart from ones it did; no case reads -999.
const std::string kSentinel = "-999";

// What one call of the tuple reader did: the stored components (as text),
// the components after them, which must keep their previous values, and p.
struct TupleRead {
  std::vector<std::string> components;
  std::vector<std::string> untouched;
  int64_t p = 0;
};

// Fills the vector with the sentinel and sets count to -1, then reads from start. Components below
// count go to components, and the rest go to untouched. For example, "1 2" in R^3 gives count 2,
// components {"1", "2"} and untouched {"-999"}.
template <std::size_t N>
TupleRead ReadOnce(const std::string& text, int64_t start = 0) {
  BigVect<N> v;
  v.fill(mpz_class(kSentinel));
  int32_t count = -1;
  TupleRead read;
  read.p = start;
  ReadVect<N>(text, read.p, v, count);
  for (int32_t i = 0; i < static_cast<int32_t>(N); ++i)
    (i < count ? read.components : read.untouched).push_back(BigIntToStr(v[static_cast<std::size_t>(i)]));
  return read;
}

// Any dims other than 3 reads in R^4.
TupleRead ReadOnce(int dims, const std::string& text) { return dims == 3 ? ReadOnce<3>(text) : ReadOnce<4>(text); }

struct TupleCase {
  const char* name;
  int dims;
  std::string text;
  std::vector<std::string> components;
  int64_t p;  // characters consumed
};

TEST(TupleReader, CharacterRules) {
  // Each case gives the components stored and how far p moved. For example, "1 2 3 4" in R^3 stops
  // with p at 6, just past the blank after 3, and leaves the 4 unread.
  const std::vector<TupleCase> cases = {
      {"three numbers up to the end", 3, "1 2 3", {"1", "2", "3"}, 5},
      {"two numbers leave the vector incomplete", 3, "1 2", {"1", "2"}, 3},
      {"comma, semicolon and blank separate", 3, "7,8;9", {"7", "8", "9"}, 5},
      {"runs of separators count as one", 4, "1 ,, ;2  3 ;4", {"1", "2", "3", "4"}, 13},
      {"the search passes letters and brackets", 3, "abc ([{1 2 3}])", {"1", "2", "3"}, 13},
      {"a minus before the first digit", 3, "-3, 5,7", {"-3", "5", "7"}, 7},
      {"a minus followed by a blank is no number", 3, "- 3, 5,7", {}, 2},
      {"a minus followed by a comma stops", 3, "1, -,2 3", {"1"}, 5},
      {"repeated minus signs count as one", 3, "--3 -\n-4 5", {"-3", "-4", "5"}, 10},
      {"a minus inside a number ends the vector", 3, "3-4 5 6", {"3"}, 2},
      {"a minus at the end of the text", 3, "1 2 -", {"1", "2"}, 5},
      {"a minus before a letter", 3, "-x 1 2 3", {}, 2},
      {"a period ends the vector", 4, "(23, 34. 12, 32)", {"23", "34"}, 8},
      {"a letter between components ends the vector", 3, "1 2 x 3", {"1", "2"}, 5},
      {"a byte above 127 ends the vector", 3, "1 \xC3\xA9 2 3", {"1"}, 3},
      {"CR LF inside a number joins its digits", 3, "12\r\n34 5 6", {"1234", "5", "6"}, 10},
      {"a line break is no separator", 3, "1 2 3\n4 5 6", {"1", "2", "34"}, 8},
      {"3+4 reads as 34", 3, "3+4 5 6", {"34", "5", "6"}, 7},
      {"backslash and line break continue a number", 4, "12\\\n34 0 0 1", {"1234", "0", "0", "1"}, 12},
      {"tab and NUL are dropped in R^3", 3, "1\t2"s + '\0' + " 3 4", {"12", "3", "4"}, 8},
      {"escape is dropped in R^3", 3, "1\x1b" "2 3 4", {"12", "3", "4"}, 7},
      {"form feed ends a vector in R^3", 3, "1,\f2,3", {"1"}, 3},
      {"form feed is dropped in R^4", 4, "1,\f2,3,4", {"1", "2", "3", "4"}, 8},
      {"another control character ends a number in R^3", 3, "1 2\x01" "3 4", {"1", "2"}, 4},
      {"every control character is dropped in R^4", 4, "1 2\x01" "3 4 5", {"1", "23", "4", "5"}, 9},
      {"numbers of any length stay exact", 3, "123456789012345678901234567890 -98765432109876543210 0",
       {"123456789012345678901234567890", "-98765432109876543210", "0"}, 54},
      {"leading zeros and a negative zero", 3, "007 -00 0", {"7", "0", "0"}, 9},
      {"the reading stops after N components", 3, "1 2 3 4", {"1", "2", "3"}, 6},
      {"a text without digits", 3, "(), abc", {}, 7},
      {"an empty text", 4, "", {}, 0},
      {"a lone minus", 4, "-", {}, 1},
  };
  for (const TupleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TupleRead read = ReadOnce(c.dims, c.text);
    EXPECT_EQ(read.components, c.components);
    // Every component at or after count must still hold the sentinel, dims minus the number of
    // stored components in all.
    EXPECT_EQ(read.untouched, std::vector<std::string>(c.dims - c.components.size(), kSentinel));
    EXPECT_EQ(read.p, c.p);
  }
}

// A number is converted where its digits stand: a machine integer sums the
// short ones and GMP reads the long ones. Each reads as GMP reads its digits,
// on both sides of the bounds (19 and 20 digits, the limits of 64 bits), with
// leading zeros, with dropped characters between its digits (also where the
// machine integer gives up), first or last in its vector.
TEST(TupleReader, NumbersReadAsGmpReadsTheirDigits) {
  // d19 is the largest 19-digit number and d20 the smallest 20-digit one, so the pair straddles
  // the 64-bit limits named above.
  const std::string d19(19, '9'), d20 = "1" + std::string(19, '0'), zeros(25, '0');
  std::string d300;
  // (i * 7) % 9 plus '1' gives only the digits 1 to 9, so d300 starts with 1 and has no zero
  // anywhere.
  for (int i = 0; i < 300; ++i) d300 += static_cast<char>('1' + (i * 7) % 9);
  const struct {
    std::string typed, digits;  // digits: the text GMP is given
  } cases[] = {
      {"0", "0"},
      {"-0", "-0"},
      {"7", "7"},
      {"-7", "-7"},
      {d19, d19},
      {"-" + d19, "-" + d19},
      {d20, d20},
      {"-" + d20, "-" + d20},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551615", "18446744073709551615"},
      {"-18446744073709551615", "-18446744073709551615"},
      {"18446744073709551616", "18446744073709551616"},
      {"-18446744073709551616", "-18446744073709551616"},
      {zeros + "1", "1"},
      {"-" + zeros + d19, "-" + d19},
      {zeros + d20, d20},
      {d300, d300},
      {"-" + d300, "-" + d300},
      {"1234567890123456789+0", "12345678901234567890"},
      {"-12345\r\n67890123456789\\\n01234", "-123456789012345678901234"},
      {"99999999999999999\n99", d19},
      {"0\n0+0\t18446744073709551616", "18446744073709551616"},
  };
  // The expected text is GMP's own reading of the digits. For example, "99999999999999999\n99"
  // joins 17 and 2 nines across the dropped line break into d19, and "-0" prints as "0".
  for (const auto& c : cases) {
    // PrintToString escapes the CR, LF and tab in the typed text, so the trace stays on one line.
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    const std::string expected = mpz_class(c.digits, 10).get_str();
    // Placed first with three numbers after it, the number must not swallow or spoil the "1" that
    // follows.
    const TupleRead first = ReadOnce<4>(c.typed + ", 1, 2, 3");
    ASSERT_EQ(first.components.size(), 4u);
    EXPECT_EQ(first.components[0], expected);
    EXPECT_EQ(first.components[1], "1");
    // Placed last in R^3, the number ends at the end of the text.
    const TupleRead last = ReadOnce<3>("1 2 " + c.typed);
    ASSERT_EQ(last.components.size(), 3u);
    EXPECT_EQ(last.components[2], expected);
  }
  // long numbers one after the other, each shorter than the one before
  const TupleRead read = ReadOnce<4>(d300 + ", -" + d20 + ", " + d19 + "5, 1");
  EXPECT_EQ(read.components, (std::vector<std::string>{d300, "-" + d20, d19 + "5", "1"}));
}

// Passing p on reads one vector after the other.
TEST(TupleReader, ConsecutiveVectors) {
  struct Case {
    const char* name;
    int dims;
    std::string text;
    int64_t start;
    // A final empty read means nothing is left to read.
    std::vector<std::vector<std::string>> reads;  // components of each call, until nothing is left
  };
  const std::vector<Case> cases = {
      {"the long example",
       4,
       "(1,3,-456789,  12), (23, -12, -14, 2)????{-72, 67, 77, 235002341887777600765); [12, 32, 54,6})",
       0,
       {{"1", "3", "-456789", "12"},
        {"23", "-12", "-14", "2"},
        {"-72", "67", "77", "235002341887777600765"},
        {"12", "32", "54", "6"},
        {}}},
      {"nested braces", 4, "{{1, 2, 3, 4}, {5, 6, 7, 8}}", 0, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {}}},
      {"a period splits a vector in two", 4, "(23, 34. 12, 32)", 0, {{"23", "34"}, {"12", "32"}, {}}},
      {"a start in the middle of the text", 3, "1 2 3 4 5 6 7", 4, {{"3", "4", "5"}, {"6", "7"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // p is carried from each call into the next, so each read starts where the previous one
    // stopped.
    int64_t p = c.start;
    for (const auto& expected : c.reads) {
      const TupleRead read = c.dims == 3 ? ReadOnce<3>(c.text, p) : ReadOnce<4>(c.text, p);
      EXPECT_EQ(read.components, expected);
      // While text remains, each call must consume at least one character; once p is at the end,
      // it may stay there.
      if (p < static_cast<int64_t>(c.text.size())) {
        EXPECT_GT(read.p, p);
      }
      p = read.p;
    }
    // After the closing empty read, p must stand at the end of the text.
    EXPECT_EQ(p, static_cast<int64_t>(c.text.size()));
  }
}

// ---------------------------------------------------------------------------
// Lists of 1-forms or rays

template <std::size_t N>
std::vector<std::string> ReadList(const std::string& text, bool& ok, Messages& messages) {
  // high starts at -7, so the check below fails unless ReadHyperplanes sets it to -1 or more.
  std::vector<BigVect<N>> constraints;
  int32_t high = -7;
  StatusBar bar;
  ok = ReadHyperplanes<N>(text, constraints, high, bar.informer());
  messages = bar.messages;
  std::vector<std::string> out;
  for (int32_t i = 0; i <= high; ++i) out.push_back(ToText<N>(constraints[static_cast<std::size_t>(i)]));
  // The loop yields high + 1 entries, so this holds only when high is at least -1.
  EXPECT_EQ(high, static_cast<int32_t>(out.size()) - 1);
  return out;
}

TEST(ReadHyperplanes, ReadsUpToTheEndOrATrailingIncompleteVector) {
  struct Case {
    const char* name;
    int dims;
    std::string text;
    std::vector<std::string> vectors;
  };
  const std::vector<Case> cases = {
      {"one vector up to the end", 3, "1 2 3", {"(1, 2, 3)"}},
      {"the long example", 4,
       "(1,3,-456789,  12), (23, -12, -14, 2)????{-72, 67, 77, 235002341887777600765); [12, 32, 54,6})",
       {"(1, 3, -456789, 12)", "(23, -12, -14, 2)", "(-72, 67, 77, 235002341887777600765)", "(12, 32, 54, 6)"}},
      {"a plain list with a comma at each line end", 4, "1 0 0 0,\n0 1 0 0,\n-1 -1 1 0,\n",
       {"(1, 0, 0, 0)", "(0, 1, 0, 0)", "(-1, -1, 1, 0)"}},
      {"signed vectors", 3, "-3, 5,7", {"(-3, 5, 7)"}},
      // An incomplete vector with nothing but blanks and line breaks after it
      // is one still being typed: the vectors before it are read.
      {"a trailing incomplete vector", 3, "{1, 2, 3} {4, 5}", {"(1, 2, 3)"}},
      {"a trailing incomplete vector, then line breaks", 4, "{1,2,3,4}\r\n{5,6,7\r\n \t\r\n", {"(1, 2, 3, 4)"}},
      {"a trailing minus", 3, "{1,2,3}\n-", {"(1, 2, 3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    Messages messages;
    const auto vectors = c.dims == 3 ? ReadList<3>(c.text, ok, messages) : ReadList<4>(c.text, ok, messages);
    EXPECT_TRUE(ok);
    EXPECT_EQ(vectors, c.vectors);
    EXPECT_EQ(messages, Messages{});
  }
}

// Nothing is read from a text that is refused: computing the vectors before a
// typo would give another cone, and the rewrite would erase the rest.
TEST(ReadHyperplanes, RefusalsAreAnnounced) {
  struct Case {
    const char* name;
    int dims;
    std::string text;
    std::string message;
  };
  const std::string sixForms = "{1, 0, 0, 1}\n{0, 1, 0, 1}\n{1, 0, 1.5, 0}\n{0, 0, 1, 1}\n{-1, 0, 0, 1}\n{0, -1, 0, 1}";
  const std::vector<Case> cases = {
      {"two numbers in R^3", 3, "1 2", "No complete vector of 3 integers could be read"},
      {"three numbers in R^4", 4, "1 2 3", "No complete vector of 4 integers could be read"},
      {"only blanks and line breaks", 4, "  \r\n\t", "No complete vector of 4 integers could be read"},
      {"words", 3, "x y z", "No complete vector of 3 integers could be read"},
      {"a malformed third of six 1-forms", 4, sixForms,
       "Line 3 holds text that is not a vector of 4 integers: \"1, 0, 1.\""},
      {"R^4 text read in R^3", 3, "{1, 0, 0, 1}\n{0, 1, 0, 1}\n{0, 0, 1, 1}",
       "Line 1 holds text that is not a vector of 3 integers: \"1}\""},
      {"a vector of five components", 4, "{1, 0, 0, 1}\r\n{0, 1, 0, 1, 7}\r\n{0, 0, 1, 1}",
       "Line 2 holds text that is not a vector of 4 integers: \"7}\""},
      {"a short vector between two others", 3, "{1, 2, 3} {4, 5} {6, 7, 8}",
       "Line 1 holds text that is not a vector of 3 integers: \"4, 5}\""},
      {"a short vector before the closing brace", 4, "{{1,2,3,4},\n{5,6}}",
       "Line 2 holds text that is not a vector of 4 integers: \"5,6}\""},
      {"a broken number after CR LF lines", 3, "{1,2,3},\r\n{4,5,6},\r\n{7,8.5,9},\r\n{10,11,12}",
       "Line 3 holds text that is not a vector of 3 integers: \"7,8.\""},
      // A line break is dropped like a tab inside a number: the last 0 of a
      // line and the first of the next join, and the vectors slip.
      {"a plain list without separators at the line ends", 4, "1 0 0 0\n0 1 0 0\n-1 -1 1 0\n",
       "Lines 2 to 3 hold text that is not a vector of 4 integers: \"1 0 0 -\""},
      {"a letter of two bytes", 4, "{1,2,3,4}\n{5,6,\xC3\xA9,8}",
       "Line 2 holds text that is not a vector of 4 integers: \"5,6,\xC3\xA9\""},
      {"the end of a long vector", 3,
       "{1,2,3}\n{111111111122222222223333333333,444444444455555555556666666666.0,7}\n{4,5,6}",
       "Line 2 holds text that is not a vector of 3 integers: \"...33333333,444444444455555555556666666666.\""},
      {"a minus followed by a blank", 3, "- 3, 5,7", "Line 1 holds text that is not a vector of 3 integers: \"- \""},
      {"a lone CR ends a line", 3, "1 2 3,\r4 5 6,\r7 x 8",
       "Line 3 holds text that is not a vector of 3 integers: \"7 x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    Messages messages;
    // ReadList returns nothing on refusal because high comes back as -1, as TheListOnlyGrows also
    // checks.
    const auto vectors = c.dims == 3 ? ReadList<3>(c.text, ok, messages) : ReadList<4>(c.text, ok, messages);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(vectors.empty());
    // Exactly one message is expected, and it beeps.
    EXPECT_EQ(messages, (Messages{{c.message, true}}));
  }
}

// An empty text throws EngineError instead of returning false, in both dimensions, and posts
// nothing to the status bar.
TEST(ReadHyperplanes, EmptyTextRaises) {
  StatusBar bar;
  std::vector<BigVect<3>> constraints3;
  std::vector<BigVect<4>> constraints4;
  int32_t high = 5;
  try {
    ReadHyperplanes<3>("", constraints3, high, bar.informer());
    ADD_FAILURE() << "no exception in R^3";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Failed reading initial data");
  }
  try {
    ReadHyperplanes<4>("", constraints4, high, bar.informer());
    ADD_FAILURE() << "no exception in R^4";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Failed reading initial data");
  }
  EXPECT_EQ(bar.messages, Messages{});  // the Compute handler shows the message
}

// The list is reused from one reading to the next: it never shrinks, and the
// entries after the ones read are left alone.
// A long list is reserved from the density of its first vectors; it reads
// whole when the rest of the text holds more vectors, or fewer, than that
// density promises, and into a list that holds vectors already.
TEST(ReadHyperplanes, LongListsReadWholeWhateverTheirDensity) {
  // The 40-digit numbers make half of the vectors much longer than the other half.
  const std::string wide(40, '7');
  auto vectorText = [&](int i, bool longNumbers) {
    return "{" + std::to_string(i) + ", " + (longNumbers ? wide : "-1") + ", 3}\n";
  };
  for (const bool longFirst : {true, false}) {
    SCOPED_TRACE(longFirst ? "long numbers first" : "short numbers first");
    std::string text;
    // The long number goes into the first half of the vectors when longFirst is set and into the
    // second half otherwise.
    for (int i = 0; i < 3000; ++i) text += vectorText(i, (i < 1500) == longFirst);
    // spare is either 0, an empty list, or 2000 entries of (9, 9, 9), which is fewer than the 3000
    // vectors, so the list must grow in both runs.
    for (std::size_t spare : {0u, 2000u}) {
      std::vector<BigVect<3>> constraints(spare, Vec<3>({9, 9, 9}));
      int32_t high = -1;
      // No informer is passed, and a successful reading does not need one.
      ASSERT_TRUE(ReadHyperplanes<3>(text, constraints, high, nullptr));
      ASSERT_EQ(high, 2999);
      for (int i = 0; i < 3000; ++i) {
        const BigVect<3> expected = {mpz_class(i), (i < 1500) == longFirst ? mpz_class(wide) : mpz_class(-1), 3};
        ASSERT_EQ(constraints[static_cast<std::size_t>(i)], expected) << i;
      }
    }
  }
}

TEST(ReadHyperplanes, TheListOnlyGrows) {
  StatusBar bar;
  // The list starts with 30 entries of (9, 9, 9), more than the two vectors read first.
  std::vector<BigVect<3>> constraints(30, Vec<3>({9, 9, 9}));
  int32_t high = -1;
  ASSERT_TRUE(ReadHyperplanes<3>("{1,2,3} {4,5,6}", constraints, high, bar.informer()));
  EXPECT_EQ(high, 1);
  // Reading two vectors leaves the size at 30, and high alone marks the end of what was read.
  EXPECT_EQ(constraints.size(), 30u);
  EXPECT_EQ(constraints[0], Vec<3>({1, 2, 3}));
  EXPECT_EQ(constraints[1], Vec<3>({4, 5, 6}));
  for (std::size_t i = 3; i < constraints.size(); ++i) EXPECT_EQ(constraints[i], Vec<3>({9, 9, 9})) << i;

  std::string many;
  // 250 vectors are more than the 30 entries, so this reading must enlarge the list.
  for (int i = 0; i < 250; ++i) many += "{" + std::to_string(i) + ", -1, " + std::to_string(2 * i) + "}\r\n";
  ASSERT_TRUE(ReadHyperplanes<3>(many, constraints, high, bar.informer()));
  ASSERT_EQ(high, 249);
  ASSERT_GE(constraints.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(constraints[static_cast<std::size_t>(i)], Vec<3>({i, -1, 2 * i})) << i;

  // A refused reading sets high to -1 but does not shrink the list.
  ASSERT_FALSE(ReadHyperplanes<3>("1 2", constraints, high, bar.informer()));
  EXPECT_EQ(high, -1);
  EXPECT_GE(constraints.size(), 250u);
}

// ---------------------------------------------------------------------------
// Generating matrices

template <std::size_t N>
std::string MatrixText(const BigMatrix<N>& m) {
  // Joins the rows' texts with nothing between them, so the 3x3 identity reads as kIdentity3.
  std::string s;
  for (const auto& row : m) s += ToText<N>(row);
  return s;
}

template <std::size_t N>
std::vector<std::string> ReadMatrices(const std::string& text, bool& ok, Messages& messages) {
  std::vector<BigMatrix<N>> matrices;
  // As in ReadList, high starts below -1, so a reading that never sets it shows up.
  int32_t high = -7;
  StatusBar bar;
  ok = ReadGenMatrices<N>(text, matrices, high, bar.informer());
  messages = bar.messages;
  std::vector<std::string> out;
  for (int32_t i = 0; i <= high; ++i) out.push_back(MatrixText<N>(matrices[static_cast<std::size_t>(i)]));
  return out;
}

const std::string kIdentity3 = "(1, 0, 0)(0, 1, 0)(0, 0, 1)";

TEST(ReadGenMatrices, EveryNCompleteVectorsMakeAMatrix) {
  struct Case {
    const char* name;
    int dims;
    std::string text;
    std::vector<std::string> matrices;
  };
  // Every N complete vectors form one matrix. A trailing partial matrix is dropped, and a lone
  // number before an opening bracket is taken as a label, like "#3" before the dropped (1,0,0).
  const std::vector<Case> cases = {
      {"two blocks in one pair of braces", 3, "{{1,0,0},{0,1,0},{0,0,1},{2,0,0},{0,1,0},{0,0,1}}",
       {kIdentity3, "(2, 0, 0)(0, 1, 0)(0, 0, 1)"}},
      {"a last matrix without its last row is dropped", 3, "{{1,0,0},{0,1,0},{0,0,1},{2,0,0},{0,1,0}}",
       {kIdentity3}},
      {"a plain list of vectors", 3, "1 0 0, 0 1 0, 0 0 1,\r\n2 0 0, 0 2 0, 0 0 2\r\n",
       {kIdentity3, "(2, 0, 0)(0, 2, 0)(0, 0, 2)"}},
      {"a seventh vector starts a matrix that is dropped", 3, "1 0 0; 0 1 0; 0 0 1;\n2 0 0; 0 2 0; 0 0 2;\n5 5 5",
       {kIdentity3, "(2, 0, 0)(0, 2, 0)(0, 0, 2)"}},
      // A lone number before the opening bracket of a matrix is its label.
      {"labels before the matrices", 3, "#1\n{{1,0,0},{0,1,0},{0,0,1}}\n#2 {{2,0,0},{0,1,0},{0,0,1}}\n#3\n(1,0,0)",
       {kIdentity3, "(2, 0, 0)(0, 1, 0)(0, 0, 1)"}},
      {"a trailing incomplete vector", 3, "{{1,0,0},{0,1,0},{0,0,1}},\r\n{{2,0,0},{0,1", {kIdentity3}},
      {"blocks of the usual layout in R^4", 4,
       "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}},\r\n{{0,1,0,0},{1,0,0,0},{0,0,1,0},{0,0,0,-1}}",
       {"(1, 0, 0, 0)(0, 1, 0, 0)(0, 0, 1, 0)(0, 0, 0, 1)", "(0, 1, 0, 0)(1, 0, 0, 0)(0, 0, 1, 0)(0, 0, 0, -1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    Messages messages;
    const auto matrices =
        c.dims == 3 ? ReadMatrices<3>(c.text, ok, messages) : ReadMatrices<4>(c.text, ok, messages);
    EXPECT_TRUE(ok);
    EXPECT_EQ(matrices, c.matrices);
    EXPECT_EQ(messages, Messages{});
  }
}

TEST(ReadGenMatrices, RefusalsAreAnnounced) {
  // The block is 25 characters long, so padding decides whether the text passes the length check.
  const std::string block = "{{1,0,0},{0,1,0},{0,0,1}}";  // 25 characters
  struct Case {
    const char* name;
    int dims;
    std::string text;
    std::string message;
  };
  // A refusal names the matrix, the row and the line or lines of the broken vector.
  const std::vector<Case> cases = {
      {"30 characters", 3, block + std::string(5, ' '), "Could not read the generating matrices: too short a text"},
      {"an empty text", 4, "", "Could not read the generating matrices: too short a text"},
      {"no complete matrix in R^3", 3, "{{1,0,0},{0,1,0}} and nothing more",
       "Could not read the generating matrices: no complete 3x3 matrix"},
      {"rows of three numbers in R^4", 4, "{{1,0,0},{0,1,0},{0,0,1},{2,0,0}}",
       "Generating matrix 1, row 1 (line 1) is not a vector of 4 integers: \"1,0,0}\""},
      // Skipping the broken row would shift every later row into the wrong matrix.
      {"the simplex generators with 1.0 in the second", 4,
       "{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}},\n{{1,0,0,0},{0,1.0,0,0},{0,0,0,1},{0,0,1,0}},\n"
       "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}},\n{{2,-1,-1,-1},{1,0,-1,-1},{1,-1,0,-1},{1,-1,-1,0}}",
       "Generating matrix 2, row 2 (line 2) is not a vector of 4 integers: \"0,1.\""},
      {"a short row inside a matrix", 3, "{{1,0,0},{9,9},{0,1,0},{0,0,1}}",
       "Generating matrix 1, row 2 (line 1) is not a vector of 3 integers: \"9,9}\""},
      {"R^4 matrices read in R^3", 3, "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}",
       "Generating matrix 1, row 2 (line 1) is not a vector of 3 integers: \"0}\""},
      {"a row of five numbers", 4, "{{1,0,0,0},\n{0,1,0,0},\n{0,0,1,0,0},\n{0,0,0,1}}",
       "Generating matrix 1, row 4 (line 3) is not a vector of 4 integers: \"0}\""},
      {"a label that does not stand before a bracket", 3, "M1: {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}",
       "Generating matrix 1, row 1 (line 1) is not a vector of 3 integers: \"1:\""},
      {"a label inside a matrix", 3, "{{1, 0, 0},\n#2\n{0, 1, 0}, {0, 0, 1}}",
       "Generating matrix 1, row 2 (lines 2 to 3) is not a vector of 3 integers: \"2 {\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    Messages messages;
    const auto matrices =
        c.dims == 3 ? ReadMatrices<3>(c.text, ok, messages) : ReadMatrices<4>(c.text, ok, messages);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(matrices.empty());
    EXPECT_EQ(messages, (Messages{{c.message, true}}));
  }

  // One character more and the same block is read.
  bool ok = false;
  Messages messages;
  // The length check counts trailing blanks: block plus 5 blanks (30 characters) is refused, and
  // block plus 6 blanks (31 characters) is read.
  EXPECT_EQ(ReadMatrices<3>(block + std::string(6, ' '), ok, messages), std::vector<std::string>{kIdentity3});
  EXPECT_TRUE(ok);
  EXPECT_EQ(messages, Messages{});
}

TEST(ReadGenMatrices, ManyMatrices) {
  std::string text;
  // The k in each first row makes every matrix distinct, so the check below also proves they were
  // stored in order.
  for (int k = 1; k <= 150; ++k) text += "{{" + std::to_string(k) + ",0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}},\n";
  std::vector<BigMatrix<4>> matrices;
  int32_t high = -1;
  StatusBar bar;
  ASSERT_TRUE(ReadGenMatrices<4>(text, matrices, high, bar.informer()));
  ASSERT_EQ(high, 149);
  for (int k = 1; k <= 150; ++k)
    EXPECT_EQ(matrices[static_cast<std::size_t>(k - 1)],
              Mat<4>({{k, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}}));
}

// ---------------------------------------------------------------------------
// Dirichlet fields

InputTexts Texts3() {
  // Readable fields for R^3: two generators, word length 3, the form diag(-1, 1, 1) and base point
  // (1, 0, 0), with no conjugating matrix.
  InputTexts t;
  t.genMatrix = "{{1,2,0},{0,1,0},{0,0,1}},\r\n{{1,0,0},{0,1,3},{0,0,1}}";
  t.wrdLen = "3";
  t.qForm = "{{-1,0,0},{0,1,0},{0,0,1}}";
  t.pointQ = "{1,0,0}";
  return t;
}

InputTexts Texts4() {
  InputTexts t;
  // The two generators are separated only by CR LF, without a comma.
  t.genMatrix = "{{2,1,0,0},{1,1,0,0},{0,0,1,0},{0,0,0,1}}\r\n{{1,0,0,0},{0,0,-1,0},{0,1,0,0},{0,0,0,1}}";
  t.wrdLen = "4";
  t.qForm = "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}}";
  t.pointQ = "{0, 0, 0, 1}";
  return t;
}

TEST(ReadDataDirichlet, ReadsEveryField) {
  {
    InputTexts texts = Texts3();
    const InputTexts typed = texts;
    DirichletInput<3> input;
    StatusBar bar;
    EXPECT_TRUE(ReadDataDirichlet<3>(texts, input, bar.informer()));
    EXPECT_EQ(input.genHigh, 1);
    EXPECT_EQ(input.genMatrices[0], Mat<3>({{1, 2, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(input.genMatrices[1], Mat<3>({{1, 0, 0}, {0, 1, 3}, {0, 0, 1}}));
    EXPECT_EQ(input.wordLength, 3);
    EXPECT_EQ(input.quadForm, Mat<3>({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(input.basePoint, Vec<3>({1, 0, 0}));
    EXPECT_FALSE(input.useConjugation);
    // Nothing needed correcting, so every field text is left as typed.
    EXPECT_EQ(texts, typed);
    EXPECT_EQ(bar.messages, Messages{});
  }
  {
    InputTexts texts = Texts4();
    const InputTexts typed = texts;
    DirichletInput<4> input;
    StatusBar bar;
    EXPECT_TRUE(ReadDataDirichlet<4>(texts, input, bar.informer()));
    EXPECT_EQ(input.genHigh, 1);
    EXPECT_EQ(input.genMatrices[1], Mat<4>({{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}));
    EXPECT_EQ(input.wordLength, 4);
    EXPECT_EQ(input.quadForm, Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}}));
    EXPECT_EQ(input.basePoint, Vec<4>({0, 0, 0, 1}));
    EXPECT_FALSE(input.useConjugation);
    EXPECT_EQ(texts, typed);
    EXPECT_EQ(bar.messages, Messages{});
  }
}

TEST(ReadDataDirichlet, WordLengthCorrections) {
  struct Case {
    std::string typed;
    int32_t wordLength;
    std::string shown;
    Messages messages;
  };
  // Values below 1 become 1 and values above 10 become 10, each announced with a beep. An
  // unreadable text silently becomes 2, and its field is rewritten to "2".
  const Messages tooSmall = {{"Changed zero word length to 1", true}};
  const Messages tooBig = {{"Word length too big. Changed to 10", true}};
  const std::vector<Case> cases = {
      {"0", 1, "1", tooSmall},
      {"-4", 1, "1", tooSmall},
      {"-0", 1, "1", tooSmall},
      {"11", 10, "10", tooBig},
      {"2147483647", 10, "10", tooBig},
      {"1", 1, "1", {}},
      {"10", 10, "10", {}},
      {"+7", 7, "+7", {}},
      {" 5\t", 5, " 5\t", {}},
      {"a", 2, "2", {}},
      {"", 2, "2", {}},
      {"5x", 2, "2", {}},
      {"3.5", 2, "2", {}},
      {"+-3", 2, "2", {}},
      {"- 3", 2, "2", {}},
      {"99999999999", 2, "2", {}},  // beyond the range of the conversion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("word length \"" + c.typed + "\"");
    InputTexts texts = Texts3();
    texts.wrdLen = c.typed;
    DirichletInput<3> input;
    // -1 is no result the reader gives, so every case shows that wordLength was set.
    input.wordLength = -1;
    StatusBar bar;
    EXPECT_TRUE(ReadDataDirichlet<3>(texts, input, bar.informer()));
    EXPECT_EQ(input.wordLength, c.wordLength);
    // A readable value within range keeps its typed text, as "+7" and " 5\t" do.
    EXPECT_EQ(texts.wrdLen, c.shown);
    EXPECT_EQ(bar.messages, c.messages);
  }
}

// Unreadable generating matrices stop the reading before the other fields:
// no word-length correction, no quadratic form (which would raise), no
// conjugation, and no text is changed.
TEST(ReadDataDirichlet, UnreadableGeneratorsStopEarly) {
  InputTexts texts;
  texts.genMatrix = "{{1,0,0},{0,1,0},{0,0,1}}";
  texts.wrdLen = "0";
  texts.qForm = "";
  texts.pointQ = "";
  texts.conj = "{{2,0,0},{0,1,0},{0,0,1}}";
  const InputTexts typed = texts;
  DirichletInput<3> input;
  // These values would be changed by a reading that went on past the generators.
  input.wordLength = 7;
  input.useConjugation = true;  // left over from an earlier reading
  StatusBar bar;
  EXPECT_FALSE(ReadDataDirichlet<3>(texts, input, bar.informer()));
  EXPECT_EQ(input.wordLength, 7);
  // useConjugation is cleared even though the reading fails.
  EXPECT_FALSE(input.useConjugation);
  EXPECT_EQ(texts, typed);
  EXPECT_EQ(bar.messages, (Messages{{"Could not read the generating matrices: too short a text", true}}));
}

TEST(ReadDataDirichlet, IncompleteQuadraticFormRaises) {
  const std::vector<std::string> forms = {"{{-1,0,0},{0,1,0}}", "", "{{-1,0,0},{0,1,0},{0,0,x}}"};
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    InputTexts texts = Texts3();
    texts.qForm = form;
    // A zero word length makes the correction visible, so it shows the fields are read in order:
    // word length before quadratic form.
    texts.wrdLen = "0";
    DirichletInput<3> input;
    input.useConjugation = true;
    StatusBar bar;
    try {
      ReadDataDirichlet<3>(texts, input, bar.informer());
      ADD_FAILURE() << "no exception";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), "Could not read quadratic form");
    }
    // The word length was corrected before the form was read.
    EXPECT_EQ(texts.wrdLen, "1");
    EXPECT_EQ(bar.messages, (Messages{{"Changed zero word length to 1", true}}));
    // The throw still leaves conjugation switched off.
    EXPECT_FALSE(input.useConjugation);
  }

  InputTexts texts = Texts4();
  texts.qForm = "{{1,0,0},{0,1,0},{0,0,1}}";  // rows of three numbers in R^4
  DirichletInput<4> input;
  StatusBar bar;
  EXPECT_THROW(ReadDataDirichlet<4>(texts, input, bar.informer()), EngineError);
}

TEST(ReadDataDirichlet, BasePoint) {
  struct Case {
    std::string typed;
    bool ok;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {"{1,0,0}", true, {}},
      {"1 0 0  ", true, {}},
      {"{0,0,0}", true, {}},  // zero is accepted
      {"1 0 0", false, {{"Insufficient data for base point", true}}},
      {"", false, {{"Insufficient data for base point", true}}},
      {"{1, 0}  ", false, {{"Wrong data for base point", true}}},
      {"{1,0,x}", false, {{"Wrong data for base point", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("base point \"" + c.typed + "\"");
    InputTexts texts = Texts3();
    texts.pointQ = c.typed;
    // A singular conjugating matrix would be announced if it were looked at.
    texts.conj = "{{1,2,3},{2,4,6},{0,0,1}}";
    DirichletInput<3> input;
    StatusBar bar;
    // The singular message appears only when the base point was read, so the conjugating matrix is
    // looked at after the point.
    const bool ok = ReadDataDirichlet<3>(texts, input, bar.informer());
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(bar.messages, (Messages{{"Given matrix is singular. Identity shall be used", true}}));
    } else {
      EXPECT_EQ(bar.messages, c.messages);
      // After a refused point, the conjugating field is not cleared.
      EXPECT_EQ(texts.conj, "{{1,2,3},{2,4,6},{0,0,1}}");
    }
    EXPECT_FALSE(input.useConjugation);
  }
  InputTexts texts = Texts3();
  texts.pointQ = "{ -5, 12, 7 }";
  DirichletInput<3> input;
  StatusBar bar;
  ASSERT_TRUE(ReadDataDirichlet<3>(texts, input, bar.informer()));
  EXPECT_EQ(input.basePoint, Vec<3>({-5, 12, 7}));
}

TEST(ReadDataDirichlet, ConjugatingMatrix) {
  const Messages unreadable = {{"Could not read external conjugating matrix. Identity shall be used", true}};
  const Messages singular = {{"Given matrix is singular. Identity shall be used", true}};
  struct Case {
    const char* name;
    std::string typed;
    bool used;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {"an empty field", "", false, {}},
      {"blanks only, as a saved empty field comes back", " ", false, {}},
      {"blank lines", " \r\n\t\n", false, {}},
      {"the identity", "{{1,0,0},{0,1,0},{0,0,1}}", false, {}},
      {"two rows", "{{2,0,0},{0,1,0}}", false, unreadable},
      {"a word", "none", false, unreadable},
      {"a singular matrix", "{{1,2,3},{2,4,6},{0,0,1}}", false, singular},
      {"the zero matrix", "{{0,0,0},{0,0,0},{0,0,0}}", false, singular},
      {"an invertible matrix", "{{1,1,0},{0,1,0},{0,0,3}}", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputTexts texts = Texts3();
    texts.conj = c.typed;
    // The field text the reading is expected to leave behind.
    InputTexts shown = texts;
    // a matrix that is not applied leaves an empty field, which tells the user
    if (!c.used) shown.conj = "";
    DirichletInput<3> input;
    StatusBar bar;
    // A conjugating matrix that cannot be used never makes the reading fail; it only warns and
    // switches conjugation off.
    EXPECT_TRUE(ReadDataDirichlet<3>(texts, input, bar.informer()));
    EXPECT_EQ(input.useConjugation, c.used);
    EXPECT_EQ(bar.messages, c.messages);
    EXPECT_EQ(texts, shown);
  }
}

// The adjugate times the matrix is det times the identity. For {{1,1,0},{0,1,0},{0,0,3}}, det is
// 3, and the first row (1, 1, 0) times the first two adjugate columns gives 3 and 0.
TEST(ReadDataDirichlet, ConjugationGivesAdjugateAndDeterminant) {
  {
    InputTexts texts = Texts3();
    texts.conj = "{{1,1,0},{0,1,0},{0,0,3}}";
    DirichletInput<3> input;
    StatusBar bar;
    ASSERT_TRUE(ReadDataDirichlet<3>(texts, input, bar.informer()));
    ASSERT_TRUE(input.useConjugation);
    EXPECT_EQ(input.conjMatrix, Mat<3>({{1, 1, 0}, {0, 1, 0}, {0, 0, 3}}));
    EXPECT_EQ(input.conjAdjugate, Mat<3>({{3, -3, 0}, {0, 3, 0}, {0, 0, 1}}));
    EXPECT_EQ(input.conjDet, 3);
  }
  {
    InputTexts texts = Texts4();
    texts.conj = "{{1,0,0,0},{0,2,1,0},{0,1,1,0},{0,0,0,-1}}";
    DirichletInput<4> input;
    StatusBar bar;
    ASSERT_TRUE(ReadDataDirichlet<4>(texts, input, bar.informer()));
    ASSERT_TRUE(input.useConjugation);
    EXPECT_EQ(input.conjAdjugate, Mat<4>({{-1, 0, 0, 0}, {0, -1, 1, 0}, {0, 1, -2, 0}, {0, 0, 0, 1}}));
    EXPECT_EQ(input.conjDet, -1);
    BigMatrix<4> product;
    // With det -1, the product must be minus the identity.
    MultiplyMatricesBI<4>(product, input.conjMatrix, input.conjAdjugate);
    EXPECT_EQ(product, Mat<4>({{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}}));
    EXPECT_EQ(bar.messages, Messages{});
  }
}

}  // namespace
