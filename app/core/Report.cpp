#include "Report.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "AnsweringSteps.h"
#include "TextAppend.h"

namespace {

// The report of one result. R^3 and R^4 differ only in small points of layout
// (vectors per line, texts for empty lists, title lines, the edges section),
// switched on kR4; ReportWriter<3> holds the window's 02 writers
// (WriteReportHeader02, WriteRaysReportHeader02, WriteReportBody02),
// ReportWriter<4> the 03 ones.
//
// A large result makes megabytes of text: it is written into one string,
// reserved once from a bound of its length, and every number is appended in
// place.
template <std::size_t N>
class ReportWriter {
 public:
  ReportWriter(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result,
               const BigMatrix<N>* quadForm, const EdgeData* edges)
      : inputKind_(inputKind),
        rankHigh_(rankHigh),
        skeletonHigh_(skeletonHigh),
        result_(result),
        facets_(*result.facets),
        rays_(*result.rays),
        quadForm_(quadForm),
        edges_(edges) {
    output.text.reserve(TextBound());
  }

  // Hyperplane and Dirichlet input: the linearity subspace is spanned by the
  // free rows of the linearity basis.
  void WriteReportHeader() {
    const int32_t a = rankHigh_, b = skeletonHigh_;
    WriteHeader(b - a + kN, kN - 1 - a, b + 1, a < kN - 1, result_.linearityBasis,
                [this](std::size_t i) { return !result_.rowUsed[i]; });
  }

  // Ray input: the engine computed the dual cone, so the linearity subspace is
  // spanned by its implicit equations.
  void WriteRaysReportHeader() {
    const int32_t a = rankHigh_, b = skeletonHigh_;
    WriteHeader(a + 1, a - b, b + 1, a > b, result_.constraintBasis,
                [this](std::size_t i) { return result_.rowUsed[i] && !result_.rowSkeleton[i]; });
  }

  void WriteReportBody() {
    FacetArraySection();
    FacetListSection();
    RayArraySection();
    if (EnergyForm())
      EnergyRayListSection();
    else
      RayListSection();
    FacetIncidenceSection();
    RayIncidenceSection();
    if (EdgesSection()) EdgeArraySection();
  }

  ReportOutput output;

 private:
  static constexpr bool kR4 = N == 4;
  static constexpr int32_t kN = static_cast<int32_t>(N);
  // Vectors per line of the array sections; the first line holds one less.
  static constexpr int32_t kVectorsPerLine = kR4 ? 3 : 4;
  static constexpr int32_t kNumbersPerLine = 14;
  static constexpr int32_t kEdgesPerLine = 7;

  bool EnergyForm() const { return inputKind_ == kDirichlet && (kR4 || skeletonHigh_ >= 2); }
  bool EdgesSection() const { return kR4 && rankHigh_ == 3 && skeletonHigh_ == 3; }

  void Put(std::string_view s) { output.text += s; }
  void Put(int64_t n) { AppendInt(output.text, n); }
  void Put(const mpz_class& z) { AppendBigInt(output.text, z); }
  template <typename... Parts>
  void Write(const Parts&... parts) {
    (Put(parts), ...);
  }
  void Coordinates(const BigVect<N>& v) { AppendCoordinates<N>(output.text, v, ", "); }
  void Brace(const BigVect<N>& v) {
    Put("{");
    Coordinates(v);
    Put("}");
  }

  // "  ", message, CRLF after a CRLF: how R^4 says that a list is empty.
  void EmptyLine(const char* message) { Write(kCrLf, "  ", message, kCrLf); }

  // At least the length of the report. Every term bounds the text of one
  // item in the sections that write it; the fixed texts (titles, header
  // lines, messages of empty lists) stay below kFixedText.
  std::size_t TextBound() const {
    constexpr std::size_t kFixedText = 4096;
    std::size_t bound = kFixedText;
    for (const BigMatrix<N>* basis : {&result_.linearityBasis, &result_.constraintBasis})
      for (const BigVect<N>& row : *basis) bound += CoordinatesTextBound<N>(row, 2) + 8;
    bound += ElementsBound(facets_, rays_) + ElementsBound(rays_, facets_);
    if (EnergyForm() && quadForm_ != nullptr) {
      // |r.Q.r| < N^2 max|Q| max|r|^2: a digit per factor's digits and two more
      std::size_t quadDigits = 0;
      for (const BigVect<N>& row : *quadForm_)
        for (const mpz_class& z : row) quadDigits = std::max(quadDigits, BigIntTextBound(z));
      for (int32_t i = 0; i <= rays_.high; ++i) {
        std::size_t rayDigits = 0;
        for (const mpz_class& z : rays_[i].vect) rayDigits = std::max(rayDigits, BigIntTextBound(z));
        bound += quadDigits + 2 * rayDigits + 2 + std::string_view("}.   E  = ").size();
      }
    }
    if (EdgesSection() && edges_ != nullptr)
      bound += edges_->edgeFacets.size() * (2 * IntTextLength(facets_.high + 1) + 10);
    return bound;
  }

  // The extreme owners' vectors in sections 1 and 2 (or 3 and 4) and their
  // incidences in section 5 (or 6).
  static std::size_t ElementsBound(const ElementArray<N>& owners, const ElementArray<N>& named) {
    const std::size_t ownerDigits = IntTextLength(owners.high + 1), namedDigits = IntTextLength(named.high + 1);
    std::size_t bound = 0;
    for (int32_t i = 0; i <= owners.high; ++i) {
      if (!owners[i].isExtreme) continue;
      const std::size_t coordinates = CoordinatesTextBound<N>(owners[i].vect, 2);
      const std::size_t numbers = owners[i].incList.size();
      bound += coordinates + 7                                        // array entry
               + ownerDigits + coordinates + 8                        // numbered line
               + ownerDigits + 8 + numbers * (namedDigits + 2)        // numbered incidences
               + numbers / kNumbersPerLine * (ownerDigits + 8)        // their continuation lines
               + 4 + numbers * (namedDigits + 2);                     // brace list of incidences
    }
    return bound;
  }

  template <typename Listed>
  void WriteHeader(int32_t linearSpan, int32_t linearity, int32_t skeleton, bool linearityPart,
                   const BigMatrix<N>& basis, Listed listed) {
    Write("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT", kCrLf, kCrLf);
    Write("  Dimension of polyhedral cone linear span: ", linearSpan, ".", kCrLf);
    Write("  Dimension of linearity subspace: ", linearity, ".", kCrLf);
    Write("  Dimension of skeleton linear span: ", skeleton, kCrLf, kCrLf);
    if (rankHigh_ == kN - 1 && skeletonHigh_ == kN - 1)
      Write("  Thus, the polyhedral cone is pointed and fully dimensional.", kCrLf, kCrLf);
    if (!linearityPart) return;
    Write(kCrLf, "  ",
          linearity == 1 ? "The following vector generates the linearity subspace:"
                         : "The following vectors are a basis of the linearity subspace:",
          kCrLf);
    int32_t ordinal = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (!listed(i)) continue;
      ++ordinal;
      Put("    ");
      Brace(basis[i]);
      if (ordinal < linearity) Put(", ");
    }
    Write(".", kCrLf);
  }

  // The extreme vectors of a list as one brace list, K - 1 on the first line
  // (it starts after firstIntro) and K on every later one.
  void VectorArray(const ElementArray<N>& list, std::string_view firstIntro) {
    bool first = true;
    int32_t onLine = 0;
    for (int32_t i = 0; i <= list.high; ++i) {
      AnswerNowAndThen();
      if (!list[i].isExtreme) continue;
      ++onLine;
      if (first) {
        Put(firstIntro);
        first = false;
      } else if (onLine == kVectorsPerLine) {
        Write(",", kCrLf, "  {");
        onLine = 0;
      } else {
        Put(", {");
      }
      Coordinates(list[i].vect);
      Put("}");
    }
    Put("}");
  }

  void NumberedVectors(const ElementArray<N>& list) {
    for (int32_t i = 0; i <= list.high; ++i) {
      AnswerNowAndThen();
      if (!list[i].isExtreme) continue;
      Write("  ", i + 1, ". ");
      Brace(list[i].vect);
      Put(kCrLf);
    }
  }

  void FacetArraySection() {
    if (kR4) Put(kCrLf);
    Put("1. ARRAY OF FACETS:");
    if (facets_.high < 0) {
      if (kR4) Write(kCrLf, "  There are no facets");
      return;
    }
    VectorArray(facets_, "\r\n  {{");
  }

  void FacetListSection() {
    Write(kCrLf, kCrLf, "2. NUMBERED LIST OF FACETS:", kCrLf);
    if (facets_.high < 0) {
      if (kR4) EmptyLine("There are no facets");
      return;
    }
    NumberedVectors(facets_);
  }

  void RayArraySection() {
    Write(kCrLf, "3. ARRAY OF RAYS", kCrLf);
    if (rays_.high < 0) {
      if (kR4) EmptyLine("There are no rays");
      return;
    }
    VectorArray(rays_, "  {{");
  }

  void RayListSection() {
    Write(kCrLf, kCrLf, "4. NUMBERED LIST OF RAYS", kCrLf);
    if (rays_.high < 0) {
      if (kR4)
        EmptyLine("There are no rays");
      else
        Put("There are no rays");
      return;
    }
    NumberedVectors(rays_);
  }

  // The energy of ray r is r.Q.r. Every ray of the array is counted, the lines
  // show the extreme ones as everywhere else in the report.
  void EnergyRayListSection() {
    Write(kCrLf, kCrLf, "4. NUMBERED LIST OF RAYS AND THEIR ENERGY.");
    if (rays_.high < 0) {
      EmptyLine("There are no rays");
      return;
    }
    std::vector<mpz_class> energies(static_cast<std::size_t>(rays_.high) + 1);
    BigVect<N> qr;
    int32_t positive = 0;
    for (int32_t i = 0; i <= rays_.high; ++i) {
      AnswerNowAndThen();
      MultiplyMatrixVectorBI<N>(*quadForm_, rays_[i].vect, qr);
      DotProductBI<N>(rays_[i].vect, qr, energies[i]);
      if (sgn(energies[i]) > 0) ++positive;
    }
    Write(" Number of positive energies: ", positive, kCrLf);
    for (int32_t i = 0; i <= rays_.high; ++i) {
      AnswerNowAndThen();
      if (!rays_[i].isExtreme) continue;
      Write("  ", i + 1, ". {");
      Coordinates(rays_[i].vect);
      Write("}.   E  = ", energies[i], kCrLf);
    }
    output.status = positive > 0 ? std::to_string(positive) + " rays have positive energy"
                                 : "All rays have non-positive energy";
  }

  // Sections 5 and 6: for every extreme owner (facet or ray) the extreme
  // elements of the other kind that its incList names, numbered and then as
  // one brace list. Long numbered entries continue under their first number.
  void IncidenceSection(const char* titleLine, const char* titleStart, const char* referTo,
                        const ElementArray<N>& owners, const ElementArray<N>& named, const char* emptyMessage) {
    Write(kCrLf, kCrLf, titleLine, kCrLf, titleStart, kR4 ? " " : kCrLf, referTo, kCrLf,
          "BELOW THIS, THE SAME LIST NON-NUMBERED");
    if (owners.high < 0) {
      if (kR4) EmptyLine(emptyMessage);
      return;
    }
    // Both parts write the same numbers: they are gathered in one pass, since
    // the incidence lists of a large result lie scattered over the heap.
    std::vector<char> extreme(static_cast<std::size_t>(named.high + 1));
    for (int32_t r = 0; r <= named.high; ++r) extreme[r] = named[r].isExtreme;
    struct Entry {
      int32_t owner;    // its number
      std::size_t end;  // of its numbers in `numbers`
    };
    std::vector<Entry> entries;
    std::vector<int32_t> numbers;
    for (int32_t f = 0; f <= owners.high; ++f) {
      AnswerNowAndThen();
      if (!owners[f].isExtreme) continue;
      for (int32_t r : owners[f].incList)
        if (extreme[r]) numbers.push_back(r + 1);
      entries.push_back({f + 1, numbers.size()});
    }

    std::size_t begin = 0;
    for (const Entry& entry : entries) {
      AnswerNowAndThen();
      // the continuation lines start under the first number, after "  N. ("
      const std::size_t indent = IntTextLength(entry.owner) + 3;
      Write(kCrLf, "  ", entry.owner, ". (");
      for (std::size_t k = begin; k < entry.end; ++k) {
        const std::size_t written = k - begin;
        if (written > 0) {
          if (written % kNumbersPerLine == 0) {
            Write(",", kCrLf, "  ");
            output.text.append(indent, ' ');
          } else {
            Put(", ");
          }
        }
        Put(numbers[k]);
      }
      Put(")");
      begin = entry.end;
    }

    Write(kCrLf, kCrLf, "  {");
    begin = 0;
    for (const Entry& entry : entries) {
      AnswerNowAndThen();
      if (&entry != &entries.front()) Put(", ");
      Put("{");
      for (std::size_t k = begin; k < entry.end; ++k) {
        if (k > begin) Put(", ");
        Put(numbers[k]);
      }
      Put("}");
      begin = entry.end;
    }
    Put("}");
  }

  void FacetIncidenceSection() {
    IncidenceSection("5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE",
                     "INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES", "REFER TO LIST 4", facets_,
                     rays_, "There are no inequations");
  }

  void RayIncidenceSection() {
    IncidenceSection("6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i",
                     "REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES", "REFER TO LIST 2", rays_, facets_,
                     "There are no rays");
  }

  void EdgeArraySection() {
    // The edges are those of edgeFacets only, never counted from edgesHigh:
    // after a failed ComputeEdgesI edgeFacets is empty, and the report then
    // shows no edges instead of pairs that were never checked or belong to an
    // earlier result.
    static const PairArray kNoEdges;
    const PairArray& edgeFacets = edges_ ? edges_->edgeFacets : kNoEdges;
    const auto count = static_cast<int32_t>(edgeFacets.size());
    Write(kCrLf, kCrLf, "7. ARRAY OF EDGES  (number of edges: ", count, "), WHERE EACH EDGE", kCrLf,
          "IS DESCRIBED BY THE TWO INCIDENT FACETS, AS NUMBERED IN LIST 2 ", kCrLf, "  ");
    if (count == 0) return;
    Put("{");
    int32_t onLine = 0;
    for (int32_t e = 0; e < count; ++e) {
      AnswerNowAndThen();
      ++onLine;
      Write("{", edgeFacets[e].first + 1, ", ", edgeFacets[e].second + 1, "}");
      if (e == count - 1) break;
      Put(", ");
      if (onLine == kEdgesPerLine) {
        Write(kCrLf, "  ");
        onLine = 0;
      }
    }
    Put("}");
  }

  const int32_t inputKind_;
  const int32_t rankHigh_;
  const int32_t skeletonHigh_;
  const ConeResult<N>& result_;
  const ElementArray<N>& facets_;
  const ElementArray<N>& rays_;
  const BigMatrix<N>* quadForm_;
  const EdgeData* edges_;
};

}  // namespace

template <std::size_t N>
ReportOutput WriteReport(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result,
                         const BigMatrix<N>* quadForm, const EdgeData* edges) {
  ReportWriter<N> writer(inputKind, rankHigh, skeletonHigh, result, quadForm, edges);
  if (inputKind == kRays)
    writer.WriteRaysReportHeader();
  else
    writer.WriteReportHeader();
  writer.WriteReportBody();
  return std::move(writer.output);
}

template ReportOutput WriteReport<3>(int32_t, int32_t, int32_t, const ConeResult<3>&, const BigMatrix<3>*,
                                     const EdgeData*);
template ReportOutput WriteReport<4>(int32_t, int32_t, int32_t, const ConeResult<4>&, const BigMatrix<4>*,
                                     const EdgeData*);
