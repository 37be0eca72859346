#include "Report.h"

#include <utility>
#include <vector>

namespace {

std::string Num(int32_t n) { return std::to_string(n); }

// The report of one result. R^3 and R^4 differ only in small points of layout
// (vectors per line, texts for empty lists, title lines, the edges section),
// switched on kR4; ReportWriter<3> holds the window's 02 writers
// (WriteReportHeader02, WriteRaysReportHeader02, WriteReportBody02),
// ReportWriter<4> the 03 ones.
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
        edges_(edges) {}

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
    const bool energyForm = inputKind_ == kDirichlet && (kR4 || skeletonHigh_ >= 2);
    if (energyForm)
      EnergyRayListSection();
    else
      RayListSection();
    FacetIncidenceSection();
    RayIncidenceSection();
    if (kR4 && rankHigh_ == 3 && skeletonHigh_ == 3) EdgeArraySection();
  }

  ReportOutput output;

 private:
  static constexpr bool kR4 = N == 4;
  static constexpr int32_t kN = static_cast<int32_t>(N);
  // Vectors per line of the array sections; the first line holds one less.
  static constexpr int32_t kVectorsPerLine = kR4 ? 3 : 4;
  static constexpr int32_t kNumbersPerLine = 14;
  static constexpr int32_t kEdgesPerLine = 7;

  std::string& text() { return output.text; }

  static std::string Coordinates(const BigVect<N>& v) {
    std::string s;
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) s += ", ";
      s += BigIntToStr(v[i]);
    }
    return s;
  }
  static std::string Brace(const BigVect<N>& v) { return "{" + Coordinates(v) + "}"; }

  // "  ", message, CRLF after a CRLF: how R^4 says that a list is empty.
  void EmptyLine(const char* message) { text() += std::string(kCrLf) + "  " + message + kCrLf; }

  template <typename Listed>
  void WriteHeader(int32_t linearSpan, int32_t linearity, int32_t skeleton, bool linearityPart,
                   const BigMatrix<N>& basis, Listed listed) {
    std::string& t = text();
    t += "DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT";
    t += kCrLf;
    t += kCrLf;
    t += "  Dimension of polyhedral cone linear span: " + Num(linearSpan) + "." + kCrLf;
    t += "  Dimension of linearity subspace: " + Num(linearity) + "." + kCrLf;
    t += "  Dimension of skeleton linear span: " + Num(skeleton) + kCrLf + kCrLf;
    if (rankHigh_ == kN - 1 && skeletonHigh_ == kN - 1) {
      t += "  Thus, the polyhedral cone is pointed and fully dimensional.";
      t += kCrLf;
      t += kCrLf;
    }
    if (!linearityPart) return;
    t += kCrLf;
    t += "  ";
    t += linearity == 1 ? "The following vector generates the linearity subspace:"
                        : "The following vectors are a basis of the linearity subspace:";
    t += kCrLf;
    int32_t ordinal = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (!listed(i)) continue;
      ++ordinal;
      t += "    " + Brace(basis[i]);
      if (ordinal < linearity) t += ", ";
    }
    t += ".";
    t += kCrLf;
  }

  // The extreme vectors of a list as one brace list, K - 1 on the first line
  // (it starts after firstIntro) and K on every later one.
  void VectorArray(const ElementArray<N>& list, const std::string& firstIntro) {
    std::string& t = text();
    bool first = true;
    int32_t onLine = 0;
    for (int32_t i = 0; i <= list.high; ++i) {
      if (!list[i].isExtreme) continue;
      ++onLine;
      if (first) {
        t += firstIntro;
        first = false;
      } else if (onLine == kVectorsPerLine) {
        t += ",";
        t += kCrLf;
        t += "  {";
        onLine = 0;
      } else {
        t += ", {";
      }
      t += Coordinates(list[i].vect) + "}";
    }
    t += "}";
  }

  void NumberedVectors(const ElementArray<N>& list) {
    for (int32_t i = 0; i <= list.high; ++i)
      if (list[i].isExtreme) text() += "  " + Num(i + 1) + ". " + Brace(list[i].vect) + kCrLf;
  }

  void FacetArraySection() {
    if (kR4) text() += kCrLf;
    text() += "1. ARRAY OF FACETS:";
    if (facets_.high < 0) {
      if (kR4) text() += std::string(kCrLf) + "  There are no facets";
      return;
    }
    VectorArray(facets_, std::string(kCrLf) + "  {{");
  }

  void FacetListSection() {
    text() += std::string(kCrLf) + kCrLf + "2. NUMBERED LIST OF FACETS:" + kCrLf;
    if (facets_.high < 0) {
      if (kR4) EmptyLine("There are no facets");
      return;
    }
    NumberedVectors(facets_);
  }

  void RayArraySection() {
    text() += std::string(kCrLf) + "3. ARRAY OF RAYS" + kCrLf;
    if (rays_.high < 0) {
      if (kR4) EmptyLine("There are no rays");
      return;
    }
    VectorArray(rays_, "  {{");
  }

  void RayListSection() {
    text() += std::string(kCrLf) + kCrLf + "4. NUMBERED LIST OF RAYS" + kCrLf;
    if (rays_.high < 0) {
      if (kR4)
        EmptyLine("There are no rays");
      else
        text() += "There are no rays";
      return;
    }
    NumberedVectors(rays_);
  }

  // The energy of ray r is r.Q.r. Every ray of the array is counted, the lines
  // show the extreme ones as everywhere else in the report.
  void EnergyRayListSection() {
    std::string& t = text();
    t += std::string(kCrLf) + kCrLf + "4. NUMBERED LIST OF RAYS AND THEIR ENERGY.";
    if (rays_.high < 0) {
      EmptyLine("There are no rays");
      return;
    }
    std::vector<mpz_class> energies(static_cast<std::size_t>(rays_.high) + 1);
    BigVect<N> qr;
    int32_t positive = 0;
    for (int32_t i = 0; i <= rays_.high; ++i) {
      MultiplyMatrixVectorBI<N>(*quadForm_, rays_[i].vect, qr);
      DotProductBI<N>(rays_[i].vect, qr, energies[i]);
      if (sgn(energies[i]) > 0) ++positive;
    }
    t += " Number of positive energies: " + Num(positive) + kCrLf;
    for (int32_t i = 0; i <= rays_.high; ++i)
      if (rays_[i].isExtreme)
        t += "  " + Num(i + 1) + ". {" + Coordinates(rays_[i].vect) + "}.   E  = " + BigIntToStr(energies[i]) + kCrLf;
    output.status =
        positive > 0 ? Num(positive) + " rays have positive energy" : "All rays have non-positive energy";
  }

  // Sections 5 and 6: for every extreme owner (facet or ray) the extreme
  // elements of the other kind that its incList names, numbered and then as
  // one brace list. Long numbered entries continue under their first number.
  void IncidenceSection(const std::string& titleStart, const char* referTo, const ElementArray<N>& owners,
                        const ElementArray<N>& named, const char* emptyMessage) {
    std::string& t = text();
    t += std::string(kCrLf) + kCrLf + titleStart + (kR4 ? " " : kCrLf) + referTo + kCrLf +
         "BELOW THIS, THE SAME LIST NON-NUMBERED";
    if (owners.high < 0) {
      if (kR4) EmptyLine(emptyMessage);
      return;
    }
    for (int32_t f = 0; f <= owners.high; ++f) {
      if (!owners[f].isExtreme) continue;
      const std::string start = Num(f + 1) + ". (";
      t += std::string(kCrLf) + "  " + start;
      int32_t written = 0;
      for (int32_t r : owners[f].incList) {
        if (!named[r].isExtreme) continue;
        if (written > 0) {
          if (written % kNumbersPerLine == 0)
            t += std::string(",") + kCrLf + "  " + std::string(start.size(), ' ');
          else
            t += ", ";
        }
        t += Num(r + 1);
        ++written;
      }
      t += ")";
    }
    t += std::string(kCrLf) + kCrLf + "  {";
    bool firstOwner = true;
    for (int32_t f = 0; f <= owners.high; ++f) {
      if (!owners[f].isExtreme) continue;
      if (!firstOwner) t += ", ";
      firstOwner = false;
      t += "{";
      bool firstNamed = true;
      for (int32_t r : owners[f].incList) {
        if (!named[r].isExtreme) continue;
        if (!firstNamed) t += ", ";
        firstNamed = false;
        t += Num(r + 1);
      }
      t += "}";
    }
    t += "}";
  }

  void FacetIncidenceSection() {
    IncidenceSection(std::string("5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE") + kCrLf +
                         "INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES",
                     "REFER TO LIST 4", facets_, rays_, "There are no inequations");
  }

  void RayIncidenceSection() {
    IncidenceSection(std::string("6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i") + kCrLf +
                         "REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES",
                     "REFER TO LIST 2", rays_, facets_, "There are no rays");
  }

  void EdgeArraySection() {
    // The edges are those of edgeFacets only, never counted from edgesHigh:
    // after a failed ComputeEdgesI edgeFacets is empty, and the report then
    // shows no edges instead of pairs that were never checked or belong to an
    // earlier result.
    static const PairArray kNoEdges;
    const PairArray& edgeFacets = edges_ ? edges_->edgeFacets : kNoEdges;
    const auto count = static_cast<int32_t>(edgeFacets.size());
    std::string& t = text();
    t += std::string(kCrLf) + kCrLf + "7. ARRAY OF EDGES  (number of edges: " + Num(count) + "), WHERE EACH EDGE" +
         kCrLf + "IS DESCRIBED BY THE TWO INCIDENT FACETS, AS NUMBERED IN LIST 2 " + kCrLf + "  ";
    if (count == 0) return;
    t += "{";
    int32_t onLine = 0;
    for (int32_t e = 0; e < count; ++e) {
      ++onLine;
      t += "{" + Num(edgeFacets[e].first + 1) + ", " + Num(edgeFacets[e].second + 1) + "}";
      if (e == count - 1) break;
      t += ", ";
      if (onLine == kEdgesPerLine) {
        t += std::string(kCrLf) + "  ";
        onLine = 0;
      }
    }
    t += "}";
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
