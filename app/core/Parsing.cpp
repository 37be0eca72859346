#include "Parsing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "MemoryHints.h"

namespace {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSeparator(unsigned char c) { return c == ' ' || c == ',' || c == ';'; }

// The reader is forgiving on purpose: texts pasted from other programs carry
// line breaks, tabs and "+" or "\" continuation marks in the middle of long
// numbers. R^3 keeps the narrower historical set, so that a form feed or
// another control character there still ends a vector.
template <std::size_t N>
constexpr bool IsIgnored(unsigned char c) {
  if (c == '+' || c == '\\') return true;
  if constexpr (N == 4) {
    return c < 32;
  } else {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == 27;
  }
}

// What a character is to the tuple reader once a vector has begun, looked up
// rather than tested: a list of a million vectors is tens of MB of text.
enum class CharClass : uint8_t { Other, Digit, Minus, Separator, Ignored };

template <std::size_t N>
constexpr std::array<CharClass, 256> MakeCharClasses() {
  std::array<CharClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    classes[u] = IsIgnored<N>(u)     ? CharClass::Ignored
                 : IsDigit(u)        ? CharClass::Digit
                 : u == '-'          ? CharClass::Minus
                 : IsSeparator(u)    ? CharClass::Separator
                                     : CharClass::Other;
  }
  return classes;
}

template <std::size_t N>
constexpr std::array<CharClass, 256> kCharClasses = MakeCharClasses<N>();

// Vectors read before a long list is reserved whole.
constexpr int32_t kVectorsBeforeReserve = 1024;
// The memory the C library takes for a limb of a number, with its bookkeeping.
constexpr std::size_t kLimbAllocation = 32;

// The digits of a long number with its sign, for GMP; kept from one long
// number to the next.
thread_local std::string longDigits;

// The number the tuple reader has under way, converted from the digits where
// they stand in the text. A list of a million vectors is mostly short
// numbers: up to 19 significant digits (always below 2^64) are summed in a
// machine integer, and only a longer number is written out for GMP.
class NumberUnderWay {
 public:
  // Its first digit is text[at].
  void Start(bool negative, const char* text, int64_t at) {
    negative_ = negative;
    start_ = at;
    magnitude_ = 0;
    significant_ = 0;
    long_ = false;
    Add(text, at);
  }
  // The next digit, text[at]; between it and the previous one only ignored
  // characters stand.
  void Add(const char* text, int64_t at) {
    const char digit = text[at];
    if (long_) {
      longDigits.push_back(digit);
      return;
    }
    if (magnitude_ == 0 && digit == '0') return;  // leading zeros do not count
    if (++significant_ <= kMachineDigits) {
      magnitude_ = magnitude_ * 10 + static_cast<uint64_t>(digit - '0');
      return;
    }
    // Too long for the machine: every digit from the first one on, the
    // ignored characters between them left out.
    long_ = true;
    longDigits.clear();
    if (negative_) longDigits.push_back('-');
    for (int64_t i = start_; i <= at; ++i)
      if (IsDigit(static_cast<unsigned char>(text[i]))) longDigits.push_back(text[i]);
  }
  void StoreInto(mpz_class& z) const {
    if (long_) {
      mpz_set_str(z.get_mpz_t(), longDigits.c_str(), 10);
    } else if (magnitude_ <= static_cast<uint64_t>(std::numeric_limits<long>::max())) {
      const auto value = static_cast<long>(magnitude_);
      mpz_set_si(z.get_mpz_t(), negative_ ? -value : value);
    } else {
      mpz_set_ui(z.get_mpz_t(), magnitude_);
      if (negative_) mpz_neg(z.get_mpz_t(), z.get_mpz_t());
    }
  }

 private:
  static constexpr int kMachineDigits = 19;
  static_assert(sizeof(unsigned long) == sizeof(uint64_t), "GMP takes the machine integer as unsigned long");
  bool negative_ = false;
  bool long_ = false;
  int significant_ = 0;
  int64_t start_ = 0;
  uint64_t magnitude_ = 0;
};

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
  const char* const chars = text.data();
  const int64_t length = static_cast<int64_t>(text.size());
  count = 0;
  if (p < 0) p = 0;
  NumberUnderWay number;
  bool underWay = false;
  bool minusPending = false;

  while (p < length) {
    const auto c = static_cast<unsigned char>(chars[p++]);
    if (IsDigit(c)) {
      number.Start(false, chars, p - 1);
      underWay = true;
      break;
    }
    if (c == '-') {
      minusPending = true;
      break;
    }
  }
  if (!underWay && !minusPending) return;

  bool stopped = false;
  while (!stopped && p < length) {
    const auto c = static_cast<unsigned char>(chars[p++]);
    const CharClass kind = kCharClasses<N>[c];
    if (kind == CharClass::Ignored) continue;
    if (underWay) {
      if (kind == CharClass::Digit) {
        number.Add(chars, p - 1);
      } else {
        number.StoreInto(v[static_cast<std::size_t>(count++)]);
        underWay = false;
        stopped = count == kCapacity || kind != CharClass::Separator;
      }
    } else if (kind == CharClass::Separator) {
      stopped = minusPending;  // "- 3" is not a number
    } else if (kind == CharClass::Minus) {
      minusPending = true;
    } else if (kind == CharClass::Digit) {
      number.Start(minusPending, chars, p - 1);
      minusPending = false;
      underWay = true;
    } else {
      stopped = true;
    }
  }
  if (underWay) number.StoreInto(v[static_cast<std::size_t>(count++)]);
}

template <std::size_t N>
bool ReadHyperplanes(const std::string& text, std::vector<BigVect<N>>& constraints, int32_t& constraintsHigh,
                     const Informer& inform) {
  if (text.empty()) throw EngineError("Failed reading initial data");
  int64_t p = 0;
  constraintsHigh = 0;
  for (;;) {
    // A long list is reserved once, for as many vectors as the rest of the
    // text holds at the density of its first ones, instead of being moved
    // to ever larger arrays while it grows.
    if (constraintsHigh == kVectorsBeforeReserve && p < static_cast<int64_t>(text.size())) {
      const auto length = static_cast<double>(text.size());
      const double estimate = std::min(length * kVectorsBeforeReserve / static_cast<double>(p) * 1.05,
                                       length / (2 * N - 1) + 1);
      if (estimate > static_cast<double>(constraints.capacity())) {
        const std::size_t fresh = static_cast<std::size_t>(estimate) - constraints.size();
        try {
          constraints.reserve(static_cast<std::size_t>(estimate));
          AdviseLargePages(constraints.data(), constraints.capacity() * sizeof(BigVect<N>));
          // a new entry's number takes one limb when it is first set
          PrepareSmallAllocations(fresh * N * kLimbAllocation);
        } catch (const std::bad_alloc&) {
          // the estimate may be far too high for a text of junk after its first vectors
        }
      }
    }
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
