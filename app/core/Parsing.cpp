#include "Parsing.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

// The reader is forgiving on purpose: texts pasted from other programs carry
// line breaks, tabs and "+" or "\" continuation marks in the middle of long
// numbers. R^3 keeps the narrower historical set, so that a form feed or
// another control character there still ends a vector.
template <std::size_t N>
bool IsIgnored(unsigned char c) {
  if (c == '+' || c == '\\') return true;
  if constexpr (N == 4) {
    return c < 32;
  } else {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == 27;
  }
}

bool IsSeparator(unsigned char c) { return c == ' ' || c == ',' || c == ';'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

void Tell(const Informer& inform, const std::string& message, bool beep) {
  if (inform) inform(message, beep);
}

// The word length as a strict decimal conversion reads it: an optional sign
// and digits, nothing else, within the 32-bit range. Blanks and tabs around
// the number are allowed, though: they cannot be seen in a one-line field,
// and whoever typed " 5" meant 5. Anything else is not a number.
std::optional<int32_t> ParseWordLength(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  std::string_view s(text.data() + first, last - first + 1);
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!IsDigit(static_cast<unsigned char>(c))) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (magnitude > (negative ? 2147483648ULL : 2147483647ULL)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

// Reads rows 0..N-1 of m, one vector each; false at the first incomplete row
// (the rows before it keep what was read).
template <std::size_t N>
bool ReadMatrixRows(const std::string& text, BigMatrix<N>& m) {
  int64_t p = 0;
  for (auto& row : m) {
    int32_t count = 0;
    ReadVect<N>(text, p, row, count);
    if (count < static_cast<int32_t>(N)) return false;
  }
  return true;
}

// Whether anything but blanks and control characters stands from p on: an
// incomplete vector with text after it is a typo, not the end of the input.
bool TextFollows(const std::string& text, int64_t p) {
  for (auto i = static_cast<std::size_t>(p); i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) > ' ') return true;
  return false;
}

// The 1-based line of text[index]; "\r\n", "\n" and "\r" each end a line.
int64_t LineOf(const std::string& text, int64_t index) {
  int64_t line = 1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(index); ++i) {
    // "\r\n" counts once, at its "\n"
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// Where the vector read from start up to p (its last character at p - 1)
// stands, for the message that refuses it: its line, or "lines 2 to 3" for
// one that runs over a line break, and its text as the reader took it, or
// the end of that text when it is long (numbers may have hundreds of digits).
struct BadVector {
  int64_t firstLine, lastLine;
  std::string quote;
  bool SeveralLines() const { return firstLine != lastLine; }
  std::string Lines(const char* word) const {
    if (!SeveralLines()) return word + (" " + std::to_string(firstLine));
    return word + ("s " + std::to_string(firstLine) + " to " + std::to_string(lastLine));
  }
};

BadVector DescribeBadVector(const std::string& text, int64_t start, int64_t p) {
  auto at = [&text](int64_t i) { return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]); };
  int64_t first = start;  // where the reader's search found a digit or a minus
  while (first < p - 1 && !IsDigit(at(first)) && at(first) != '-') ++first;
  // whole UTF-8 characters only: a letter such as "é" stops the reader after its first byte
  auto continues = [&at](int64_t i) { return (at(i) & 0xC0) == 0x80; };
  int64_t end = p;
  while (end < static_cast<int64_t>(text.size()) && continues(end)) ++end;
  constexpr int64_t kQuoted = 40;
  int64_t from = std::max(first, end - kQuoted);
  while (from < end && continues(from)) ++from;
  std::string quote = from > first ? "..." : "";
  for (int64_t i = from; i < end; ++i) quote.push_back(at(i) < ' ' ? ' ' : static_cast<char>(at(i)));
  return {LineOf(text, first), LineOf(text, p - 1), "\"" + quote + "\""};
}

// A lone number ahead of a matrix that stops at an opening bracket, as
// "#2" on the line before "{{...": a label the user numbered the generators
// with. It is passed over like any text between matrices.
bool IsMatrixLabel(const std::string& text, int64_t p, int32_t row, int32_t count) {
  if (row != 0 || count != 1 || p == 0) return false;
  const char stop = text[static_cast<std::size_t>(p - 1)];
  return stop == '{' || stop == '(' || stop == '[';
}

std::string NotAVector(std::size_t n) { return "not a vector of " + std::to_string(n) + " integers"; }

template <std::size_t N>
bool IsIdentity(const BigMatrix<N>& m) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j)
      if (m[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

}  // namespace

template <std::size_t N>
void ReadVect(const std::string& text, int64_t& p, BigVect<N>& v, int32_t& count) {
  constexpr int32_t kCapacity = static_cast<int32_t>(N);
  const int64_t length = static_cast<int64_t>(text.size());
  count = 0;
  if (p < 0) p = 0;
  std::string number;  // the digits of the number under way, after its sign
  bool underWay = false;
  bool minusPending = false;

  while (p < length) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(p++)]);
    if (IsDigit(c)) {
      number.assign(1, static_cast<char>(c));
      underWay = true;
      break;
    }
    if (c == '-') {
      minusPending = true;
      break;
    }
  }
  if (!underWay && !minusPending) return;

  auto store = [&] {
    v[static_cast<std::size_t>(count)].set_str(number, 10);
    ++count;
    underWay = false;
  };
  bool stopped = false;
  while (!stopped && p < length) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(p++)]);
    if (IsIgnored<N>(c)) continue;
    if (underWay) {
      if (IsDigit(c)) {
        number.push_back(static_cast<char>(c));
      } else {
        store();
        stopped = count == kCapacity || !IsSeparator(c);
      }
    } else if (IsSeparator(c)) {
      stopped = minusPending;  // "- 3" is not a number
    } else if (c == '-') {
      minusPending = true;
    } else if (IsDigit(c)) {
      number.assign(minusPending ? "-" : "");
      number.push_back(static_cast<char>(c));
      minusPending = false;
      underWay = true;
    } else {
      stopped = true;
    }
  }
  if (underWay) store();
}

template <std::size_t N>
bool ReadHyperplanes(const std::string& text, std::vector<BigVect<N>>& constraints, int32_t& constraintsHigh,
                     const Informer& inform) {
  if (text.empty()) throw EngineError("Failed reading initial data");
  int64_t p = 0;
  constraintsHigh = 0;
  for (;;) {
    if (constraints.size() <= static_cast<std::size_t>(constraintsHigh))
      constraints.resize(static_cast<std::size_t>(constraintsHigh) + 50);
    int32_t count = 0;
    const int64_t start = p;
    ReadVect<N>(text, p, constraints[static_cast<std::size_t>(constraintsHigh)], count);
    if (count == static_cast<int32_t>(N)) {
      ++constraintsHigh;
      continue;
    }
    // Computing the vectors before a typo would give another cone, and the
    // rewrite of the editor would then erase every vector after it.
    if (TextFollows(text, p)) {
      const BadVector bad = DescribeBadVector(text, start, p);
      Tell(inform,
           bad.Lines("Line") + (bad.SeveralLines() ? " hold text that is " : " holds text that is ") + NotAVector(N) +
               ": " + bad.quote,
           true);
      constraintsHigh = -1;
      return false;
    }
    break;
  }
  --constraintsHigh;
  if (constraintsHigh < 0) {
    Tell(inform, "No complete vector of " + std::to_string(N) + " integers could be read", true);
    return false;
  }
  return true;
}

template <std::size_t N>
bool ReadGenMatrices(const std::string& text, std::vector<BigMatrix<N>>& genMatrices, int32_t& genHigh,
                     const Informer& inform) {
  // A text this short is a field still being typed rather than a list of
  // generators; it is refused before any reading.
  if (text.size() <= 30) {
    Tell(inform, "Could not read the generating matrices: too short a text", true);
    return false;
  }
  const int64_t length = static_cast<int64_t>(text.size());
  constexpr int32_t kRows = static_cast<int32_t>(N);
  int64_t p = 0;
  genHigh = -1;
  do {
    ++genHigh;
    if (genMatrices.size() <= static_cast<std::size_t>(genHigh))
      genMatrices.resize(static_cast<std::size_t>(genHigh) + 30);
    auto& matrix = genMatrices[static_cast<std::size_t>(genHigh)];
    int32_t row = 0;
    do {
      int32_t count = 0;
      const int64_t start = p;
      ReadVect<N>(text, p, matrix[static_cast<std::size_t>(row)], count);
      if (count == kRows) {
        ++row;
      } else if (!IsMatrixLabel(text, p, row, count) && TextFollows(text, p)) {
        // Skipping it would shift every later row into the wrong matrix.
        const BadVector bad = DescribeBadVector(text, start, p);
        Tell(inform,
             "Generating matrix " + std::to_string(genHigh + 1) + ", row " + std::to_string(row + 1) + " (" +
                 bad.Lines("line") + ") is " + NotAVector(N) + ": " + bad.quote,
             true);
        genHigh = -1;
        return false;
      }
    } while (row < kRows && length - p >= 2);
    if (row < kRows) --genHigh;
  } while (length - p >= 2);
  if (genHigh < 0) {
    Tell(inform,
         "Could not read the generating matrices: no complete " + std::to_string(N) + "x" + std::to_string(N) +
             " matrix",
         true);
    return false;
  }
  return true;
}

template <std::size_t N>
bool ReadDataDirichlet(InputTexts& texts, DirichletInput<N>& input, const Informer& inform) {
  bool ok = ReadGenMatrices<N>(texts.genMatrix, input.genMatrices, input.genHigh, inform);

  if (ok) {
    const std::optional<int32_t> wordLength = ParseWordLength(texts.wrdLen);
    if (!wordLength) {
      input.wordLength = 2;
      texts.wrdLen = "2";
    } else if (*wordLength < 1) {
      input.wordLength = 1;
      texts.wrdLen = "1";
      Tell(inform, "Changed zero word length to 1", true);
    } else if (*wordLength > 10) {
      input.wordLength = 10;
      texts.wrdLen = "10";
      Tell(inform, "Word length too big. Changed to 10", true);
    } else {
      input.wordLength = *wordLength;
    }
  }

  input.useConjugation = false;

  if (ok && !ReadMatrixRows<N>(texts.qForm, input.quadForm)) throw EngineError("Could not read quadratic form");

  if (ok) {
    const char* failure = nullptr;
    if (texts.pointQ.size() < 7) {
      failure = "Insufficient data for base point";
    } else {
      int64_t p = 0;
      int32_t count = 0;
      ReadVect<N>(texts.pointQ, p, input.basePoint, count);
      if (count < static_cast<int32_t>(N)) failure = "Wrong data for base point";
    }
    if (failure) {
      ok = false;
      Tell(inform, failure, true);
    }
  }

  // The conjugating matrix is optional and repairable: whatever is wrong with
  // it, the computation goes on with the identity, and the field is emptied
  // so that the user sees no conjugation was applied (the message may be
  // overwritten at once). A field of blanks only is empty: a saved empty
  // field comes back as " ". After a failure above the field is not looked
  // at and keeps what was typed.
  if (ok) {
    const bool conjBlank = texts.conj.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!conjBlank) {
      if (!ReadMatrixRows<N>(texts.conj, input.conjMatrix)) {
        Tell(inform, "Could not read external conjugating matrix. Identity shall be used", true);
      } else if (!IsIdentity<N>(input.conjMatrix)) {
        input.useConjugation = AdjugateBI<N>(input.conjMatrix, input.conjAdjugate, input.conjDet);
        if (!input.useConjugation) Tell(inform, "Given matrix is singular. Identity shall be used", true);
      }
    }
    if (!input.useConjugation) texts.conj.clear();
  }
  return ok;
}

template void ReadVect<3>(const std::string&, int64_t&, BigVect<3>&, int32_t&);
template void ReadVect<4>(const std::string&, int64_t&, BigVect<4>&, int32_t&);
template bool ReadHyperplanes<3>(const std::string&, std::vector<BigVect<3>>&, int32_t&, const Informer&);
template bool ReadHyperplanes<4>(const std::string&, std::vector<BigVect<4>>&, int32_t&, const Informer&);
template bool ReadGenMatrices<3>(const std::string&, std::vector<BigMatrix<3>>&, int32_t&, const Informer&);
template bool ReadGenMatrices<4>(const std::string&, std::vector<BigMatrix<4>>&, int32_t&, const Informer&);
template bool ReadDataDirichlet<3>(InputTexts&, DirichletInput<3>&, const Informer&);
template bool ReadDataDirichlet<4>(InputTexts&, DirichletInput<4>&, const Informer&);
