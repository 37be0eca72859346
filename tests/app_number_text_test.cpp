// Exact integers in the Data window's report and in the editor rewrite: every
// size and sign is written as BigIntToStr writes it, in the vector lists, in
// the energies and negated in the rewrite's pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorRewrite.h"
#include "ExactBuilders.h"
#include "Report.h"
#include "TextAppend.h"

namespace {

// A value paired with the exact text BigIntToStr must give for it; the text is written out by hand
// and is not derived from the value.
struct Number {
  mpz_class value;
  std::string text;
};

// Computes base^exponent exactly through GMP, so 2^64, 2^128 and 10^100 need no hand-typed
// literal.
mpz_class Power(unsigned long base, unsigned long exponent) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), base, exponent);
  return p;
}

// Zero, the limits of one and two machine words, and far beyond them.
std::vector<Number> Numbers() {
  const std::string sixtyThree = "123456789012345678901234567890123456789012345678901234567890123";
  return {
      {0, "0"},
      {1, "1"},
      {-1, "-1"},
      {mpz_class("9223372036854775807"), "9223372036854775807"},
      {mpz_class("-9223372036854775808"), "-9223372036854775808"},
      {mpz_class("9223372036854775808"), "9223372036854775808"},
      {mpz_class("-9223372036854775809"), "-9223372036854775809"},
      {Power(2, 64) - 1, "18446744073709551615"},
      {1 - Power(2, 64), "-18446744073709551615"},
      {Power(2, 64), "18446744073709551616"},
      {-Power(2, 64), "-18446744073709551616"},
      {Power(2, 128), "340282366920938463463374607431768211456"},
      {mpz_class(sixtyThree), sixtyThree},
      {-mpz_class(sixtyThree), "-" + sixtyThree},
      {-Power(10, 100), "-1" + std::string(100, '0')},
      {Power(10, 100) - 1, std::string(100, '9')},
  };
}

// Counts overlapping occurrences, because each search starts one character after the previous
// match rather than after its end.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Flips the sign of a decimal text; zero keeps its text instead of becoming "-0".
std::string Negated(const std::string& text) {
  if (text == "0") return text;
  return text[0] == '-' ? text.substr(1) : "-" + text;
}

TEST(NumberText, AppendedAfterTheTextAsBigIntToStrWritesThem) {
  for (const Number& n : Numbers()) {
    // ASSERT stops the loop at the first wrong conversion, so the later checks never compare
    // against a text the converter cannot produce.
    ASSERT_EQ(BigIntToStr(n.value), n.text);
    std::string text = "{x, ";
    AppendBigInt(text, n.value);
    EXPECT_EQ(text, "{x, " + n.text);
    // The bound must cover the minus too, e.g. "-18446744073709551616" needs at least 21.
    EXPECT_LE(n.text.size(), BigIntTextBound(n.value)) << n.text;
  }
  struct Small {
    int64_t value;
    const char* text;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 alone is not an int literal.
  for (const Small& s : {Small{0, "0"}, Small{7, "7"}, Small{-12, "-12"}, Small{2147483647, "2147483647"},
                         Small{-2147483647 - 1, "-2147483648"}}) {
    std::string text = "(";
    AppendInt(text, s.value);
    EXPECT_EQ(text, std::string("(") + s.text);
  }
}

// One facet (and ray) {v, -v, 0, 1} per number v, every one extreme.
struct NumbersCone {
  // Each of the 16 numbers gives one vector (v, -v, 0, 1) with incidence list {0}, stored as both
  // a facet and a ray.
  NumbersCone() {
    for (const Number& n : Numbers()) {
      Element<4> e;
      e.isExtreme = true;
      e.vect = {n.value, -n.value, 0, 1};
      e.incList = {0};
      facets.items.push_back(e);
      rays.items.push_back(e);
    }
    // high is the index of the last entry, 15 for the 16 numbers.
    facets.high = rays.high = static_cast<int32_t>(facets.items.size()) - 1;
    result.facets = &facets;
    result.rays = &rays;
    // The basis rows are facets 9 to 12, the vectors of 2^64, -2^64, 2^128 and the 63-digit
    // number; the pairs built at the end of the test use the same indices.
    for (std::size_t i = 0; i < 4; ++i) result.constraintBasis[i] = facets[static_cast<int32_t>(i) + 9].vect;
    result.rowUsed = {true, true, true, true};
  }
  ElementArray<4> facets, rays;
  ConeResult<4> result;
};

TEST(NumberText, ReportAndEditorRewrite) {
  const NumbersCone cone;
  const BigMatrix<4> identity = Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const std::string report = WriteReport<4>(kDirichlet, 3, 3, cone.result, &identity, nullptr).text;
  const std::string editor = WriteEditor<4>(kHyperplanes, 3, 2, cone.result);
  const std::vector<Number> numbers = Numbers();
  std::string pairs;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string v = numbers[i].text, minusV = Negated(v);
    SCOPED_TRACE(v);
    const std::string number = std::to_string(i + 1);
    const std::string braces = "{" + v + ", " + minusV + ", 0, 1}";
    EXPECT_NE(report.find("  " + number + ". " + braces + "\r\n"), std::string::npos);
    // the energy of (v, -v, 0, 1) under the identity is 2 v^2 + 1
    const mpz_class energy = 2 * numbers[i].value * numbers[i].value + 1;
    EXPECT_NE(report.find("  " + number + ". " + braces + ".   E  = " + energy.get_str() + "\r\n"), std::string::npos);
    // the arrays and numbered lists of the facets and the rays
    EXPECT_EQ(Count(report, braces), 4);
    // The first vector follows the opening "{{" of the list, and every later one starts a new line
    // after CR LF.
    EXPECT_NE(editor.find((i == 0 ? "{{" : "\r\n{") + v + ", " + minusV + ", 0, 1}"), std::string::npos);
    // Each basis row is written compactly without blanks and is followed by its negation, whose
    // last component is -1.
    if (i >= 9 && i < 13)
      pairs += "{" + v + "," + minusV + ",0,1},\r\n{" + minusV + "," + v + ",0,-1}";
  }
  // If the "\r\n..." marker were missing, find would return npos and the whole editor text would
  // be compared.
  EXPECT_EQ(editor.substr(0, editor.find("\r\n...")), "{" + pairs + "}");
}

}  // namespace
