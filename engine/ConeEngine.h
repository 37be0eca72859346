// The incremental exact double-description engine: intersects a cone with one
// constraint (a 1-form, non-negative on the cone) at a time, in R^3 or R^4.
//
// The cone is held as a linearity subspace (the free rows of linearityBasis)
// plus a pointed part: the live rays with the facets that bound them, each
// element carrying the list of incident elements of the other kind. Removed
// elements stay in their slots (marked in raySign / facetStatus) until a
// compaction renumbers the survivors, so indices held in incidence lists, the
// ray cycle and the walk stay valid during a constraint.
//
// One template serves every user: the cone objects, the Dirichlet drivers'
// merge and the Dirichlet workers. The only difference that shows in a result
// is how a cut polygon hands the new ray of a crossed edge to the facet of that
// edge, hence the EdgeFacetUpdate parameter.
//
// Finding the rays a constraint makes negative is where the time goes. Once
// the cone is pointed and full-dimensional and has more than a few rays, the
// engine does not evaluate the constraint on every ray: it descends along the
// edges to a ray of least value (against a form positive on the cone), which
// is negative exactly when the constraint cuts, and then evaluates only the
// rays around the negative region, which is all a cut reads. Values are
// computed in 128-bit machine integers wherever the sizes of the operands
// allow it, in GMP otherwise. Either way every result, and every step of the
// cuts, is what evaluating every ray exactly gives; that straightforward
// evaluation stays available (referenceEvaluation) for tests to compare with.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <string>
#include <vector>

#include "Utilities.h"

// One ray or one facet.
template <std::size_t N>
struct Element {
  bool isExtreme = false;  // set for every survivor of a compaction
  BigVect<N> vect;         // the ray, or the facet's 1-form
  BigSet incSet;           // incList as a bit set, rebuilt after a computation
  VectInt incList;         // indices into the other list, in linking order
  int32_t incHigh() const { return static_cast<int32_t>(incList.size()) - 1; }
};

// Exchanges two elements' contents field by field (the integers' limbs and
// the lists' storage change hands; nothing is allocated or copied).
template <std::size_t N>
void SwapElements(Element<N>& a, Element<N>& b) {
  std::swap(a.isExtreme, b.isExtreme);
  for (std::size_t k = 0; k < N; ++k) mpz_swap(a.vect[k].get_mpz_t(), b.vect[k].get_mpz_t());
  std::swap(a.incSet, b.incSet);
  a.incList.swap(b.incList);
}

// Slots 0..high are in use; later slots keep stale contents (and their
// allocated integers) for the next computation of the same object.
template <std::size_t N>
struct ElementArray {
  int32_t high = -1;
  std::vector<Element<N>> items;
  Element<N>& operator[](int32_t i) { return items[static_cast<std::size_t>(i)]; }
  const Element<N>& operator[](int32_t i) const { return items[static_cast<std::size_t>(i)]; }
};

using Element02 = Element<3>;
using Element03 = Element<4>;
using Element02Array = ElementArray<3>;
using Element03Array = ElementArray<4>;

// How CutPolygon gives the new ray v of a crossed edge (p, q) to the facet of
// that edge: appended after the facet's rays (q stays listed until it is
// purged), or written where q stood, which keeps the facet's list cyclic.
enum class EdgeFacetUpdate { AppendNewRay, ReplaceCutRay };

template <std::size_t N, EdgeFacetUpdate kEdgeUpdate = EdgeFacetUpdate::ReplaceCutRay>
class ConeEngine {
  static_assert(N == 3 || N == 4, "the engine works in R^3 and R^4");

 public:
  using Vect = BigVect<N>;
  using Matrix = BigMatrix<N>;
  static constexpr int32_t kDimHigh = static_cast<int32_t>(N) - 1;

  ConeEngine() = default;
  ConeEngine(const ConeEngine&) = delete;
  ConeEngine& operator=(const ConeEngine&) = delete;
  virtual ~ConeEngine() = default;

  // Starts a computation: the whole space, no elements. Capacities persist.
  void InitEngine();
  // Intersects the cone with the half-space c >= 0.
  void AddConstraint(const Vect& c);
  // Drops removed elements from the incidence lists of live ones.
  void PurgeIncidences();
  // Frees what only the adding of constraints uses, once the last constraint
  // is in and compacted: the results' incidence sets, which come next, then
  // need no more room than they need. The next InitEngine makes it again.
  void ReleaseSearchMemory();
  // Purges, renumbers the survivors densely in their order, marks them extreme.
  void Compact();

  // Post-processing, after the last Compact of a computation.
  // Skeleton rays, implicit equations and a linearity basis, all normalized.
  void ComputeBases();
  // Every element's incSet from its incList.
  void BuildIncidenceSets();
  // R^4: a 1-form positive on the pointed full-dimensional cone but at 0.
  void ChooseCutForm(bool hyperplaneInput)
    requires(N == 4);
  // Facets and rays into increasing lexicographic order, incidences renumbered
  // and the incidence sets built again.
  void SortResults();

  // Tests the engine's invariants between two constraints; on failure returns
  // false and says why.
  bool CheckInvariants(std::string* why = nullptr) const;

  bool RayIsLive(int32_t r) const { return raySign[r] >= 0; }
  bool FacetIsLive(int32_t f) const { return facetStatus[f] >= 0; }

  // Evaluate every constraint on every ray in GMP, and walk a cut through
  // whole facet lists, as the engine first did: the reference the tests
  // compare the engine against.
  bool referenceEvaluation = false;
  // Cut a polygon by walking the whole cycle and classifying every facet, as
  // the engine first did, also where the search has found the negative arc:
  // the reference the tests compare the cut of that arc alone against.
  bool referencePolygonCut = false;
  // The search replaces the evaluation of every ray from this many ray slots on.
  int32_t searchMinRays = 48;

  // The state; after a computation the results are read from here directly.
  ElementArray<N> facets;
  ElementArray<N> rays;
  // Per ray: the sign of the constraint being added, -2 when removed earlier.
  // After a constraint that the search handled, every live ray it did not
  // evaluate holds 1 (it is on the positive side) and every other live ray
  // too; only the sign's side of 0 (removed or not) is kept between constraints.
  VectInt raySign;
  // Per live ray: the value of the constraint being added. A value that the
  // search found and that fits in 128 bits is kept with the search instead
  // (ValueOf reads either), so that no integer here grows for it.
  VectBI rayValue;
  VectInt facetStatus;  // per facet: >= 0 live, < 0 removed; 1 = cut facet during a walk
  bool facetRemovedSincePurge = true;  // false: no live ray lists a removed facet
  // Every cut that removes a facet goes through here (a collapse raises the
  // flag for all it does).
  void SetFacetStatus(int32_t f, int32_t status) {
    facetStatus[f] = status;
    facetRemovedSincePurge |= status < 0;
  }
  Matrix linearityBasis;
  Matrix constraintBasis;
  std::array<bool, N> rowUsed{};
  std::array<bool, N> rowSkeleton{};
  int32_t rankHigh = -1;
  int32_t skeletonHigh = -1;
  VectInt cycle;  // while skeletonHigh = 2: the live rays in polygon order
  Vect cutForm;   // R^4: set by ChooseCutForm, not normalized

 protected:
  // Element creation.
  void AppendFacet(const Vect& v);
  void AppendRay(const Vect& v);
  void AddIncidence(Element<N>& e, int32_t index) { e.incList.push_back(index); }
  void Link(int32_t facet, int32_t ray) {
    AddIncidence(facets[facet], ray);
    AddIncidence(rays[ray], facet);
  }

  // Adding a constraint.
  void ReduceLinearity(const Vect& c, int32_t row);
  void NewRayFromPair(Pair pair);
  static constexpr std::size_t kSlotsAhead = 4;

  // Cuts with a pointed part of dimension 2 and 3.
  void CutSegment(const Vect& c);
  // With a negative ray whose arc of rays of sign 0 or less the search has
  // evaluated, only that arc is cut; otherwise the whole cycle is walked.
  void CutPolygon(const Vect& c, int32_t negative = -1);
  void WalkWholePolygon(const Vect& c);
  void CutNegativeArc(const Vect& c, int32_t negative);
  // A facet of the polygon lives on only with a ray strictly on the positive side.
  bool HasPositiveRay(int32_t f) const {
    const VectInt& list = facets[f].incList;
    return std::any_of(list.begin(), list.end(), [this](int32_t r) { return raySign[r] == 1; });
  }
  // What the walk of the whole cycle does for the edge (cycle[i], cycle[i + 1]):
  // keeps the first ray unless negative, makes the new ray where the edge
  // crosses c = 0; links the new facet nf with each ray on c = 0.
  void WalkEdge(int32_t i, int32_t nf, VectInt& out);
  void AttachToEdgeFacet(int32_t v, int32_t p, int32_t q);

  // The walk of a cut with a 4-dimensional pointed part (R^4 only).
  // With candidates, only those facets are classified (the others keep
  // their status 0, which is what classifying them would give).
  void CutPolyhedron(const Vect& c, const VectInt* candidates = nullptr);
  int32_t ClassifyFacet(const VectInt& list) const;
  void StartWalk(int32_t f, Pair& pair);
  void RebuildCutFacet(int32_t f, Pair& pair);
  void WalkStep(int32_t& f, Pair pair);
  // The live facet other than f through the edge from the positive ray p to
  // the negative ray q.
  int32_t FacetAcross(int32_t f, int32_t p, int32_t q);
  int32_t NextCutFacetThrough(int32_t q) const;
  void DropRemovedFacets(int32_t r);
  void SetIncidences(Element<N>& e, std::initializer_list<int32_t> values) {
    // Element by element: a library copy of three entries costs more than they do.
    e.incList.clear();
    for (int32_t x : values) e.incList.push_back(x);
  }

  void CollapseToFace();

  // Makes sure slot h of the ray / facet list exists, with its working entries.
  void EnsureRaySlot(int32_t h) {
    if (static_cast<std::size_t>(h) >= rays.items.size()) GrowRaySlots(h);
  }
  void GrowRaySlots(int32_t h);
  void EnsureFacetSlot(int32_t h);

  // Compaction trigger: elements appended since the last compaction.
  void CompactIfWorthIt();

  // The quicksort of the results; perm follows every exchange.
  void SortElements(ElementArray<N>& list, VectInt& perm);

  // The passes over every element (compactions, also those of the loop, the
  // incidence sets, the sorting) call this once per element: every
  // kElementsPerAnswer calls the program around may let its windows answer,
  // and stop the computation by an exception.
  static constexpr int32_t kElementsPerAnswer = 1024;
  void AnswerNowAndThen() {
    if (--answerCountdown_ > 0) return;
    answerCountdown_ = kElementsPerAnswer;
    AnswerWithinStep();
  }
  virtual void AnswerWithinStep() {}
  int32_t answerCountdown_ = kElementsPerAnswer;

  mpz_class pivot{1};  // |d| of the previous lineality step
  mpz_class tmp0, tmp1, tmp2, tmp3;
  int32_t oldFacetsHigh = -1;  // the facets a walk classifies
  int32_t walkStartRay = -1, walkStartFacet = -1;
  int32_t facetsAtCompaction = -1, raysAtCompaction = -1;
  int32_t newFacet = -1;  // the facet of the constraint being cut in (walk)

  // Scratch lists reused by every constraint, so the inner loops do not allocate.
  VectInt scratchList, scratchArc;
  VectInt cutFacets;  // the facets this cut classified as cut (status 1 until rebuilt)
  VectInt scratchMapFacets, scratchMapRays;

  // -------------------------------------------------------------------------
  // Machine-integer evaluation and the search for the negative rays

  __extension__ typedef __int128 Int128;

  // A constraint, or the search form, as the evaluation reads it: a 64-bit
  // copy when its coordinates fit, and its direction in doubles. The rays'
  // 64-bit copies are kept with the search's marks (RayPlace).
  struct FormShortcut {
    std::array<int64_t, N> small{};
    int bits = -1;  // |coordinate| < 2^bits for every coordinate; -1: no 64-bit copy
    std::array<double, N> direction{};  // scaled into [-1, 1], to steer the search only
  };
  // Per ray slot, what the search keeps between constraints: where this
  // constraint's search noted the ray, and in R^4 the ray's point in the
  // section of the cone by searchForm = 1, in doubles (to find the way only;
  // NaN until made). R^4 descents step through facets over rays all around
  // the polytope, so the points are kept; in R^3 the polygon is walked along
  // and a point costs a few products of the ray's 64-bit coordinates.
  // Not floats: around a polygon of 10^5 vertices the values of neighbouring
  // rays differ in the eighth digit, and a descent in floats stops on such
  // ties, often next to a ray of many facets, whose steps cost the most.
  using SectionPoint = std::array<double, N>;
  struct RayMark {
    uint64_t mark = 0;  // (search serial << 32) | its index in reached
    // The ray's coordinates as 64-bit integers, |each| < 2^smallBits, read
    // here instead of from the exact integers' limbs all over the heap.
    // kSmallUnknown until read or written, kSmallTooLarge when they do not fit.
    std::array<int64_t, N> small{};
    int32_t smallBits = kSmallUnknown;
  };
  struct RayMarkAndPoint : RayMark {
    SectionPoint point{std::numeric_limits<double>::quiet_NaN()};
  };
  using RayPlace = std::conditional_t<N == 4, RayMarkAndPoint, RayMark>;
  // A ray the search has evaluated for the constraint being added; a value
  // that fits stays here, so that rayValue allocates nothing for it.
  struct Reached {
    int32_t ray = -1;
    bool expanded = false;  // a negative ray whose facets the spread has taken
    bool small = false;     // the value is `value`, not rayValue[ray]
    // R^4, of a negative ray q: the crossed edges (p, q) the spread met, each
    // with a facet through it (p, facet); when more than fit, none is trusted.
    uint8_t crossings = 0;
    bool crossingsLost = false;
    Int128 value = 0;
    std::array<Pair, 6> crossing;
  };

  static constexpr int32_t kSmallUnknown = -1, kSmallTooLarge = -2;
  static bool SmallCoordinates(const Vect& v, std::array<int64_t, N>& small, int& bits);
  // Ray r's 64-bit copy (bits as SmallCoordinates gives them), or null when
  // its coordinates do not fit.
  const std::array<int64_t, N>* SmallRay(int32_t r, int& bits) {
    RayPlace& place = rayPlaces[r];
    if (place.smallBits == kSmallUnknown) {
      int read;
      place.smallBits = SmallCoordinates(rays[r].vect, place.small, read) ? read : kSmallTooLarge;
    }
    bits = place.smallBits;
    return bits >= 0 ? &place.small : nullptr;
  }
  // Every write of a ray's coordinates goes with one of these.
  void RayWritten(int32_t r) {
    ForgetPoint(r);
    rayPlaces[r].smallBits = kSmallUnknown;
  }
  void RayWritten(int32_t r, const std::array<int64_t, N>& small, int bits) {
    ForgetPoint(r);
    rayPlaces[r].small = small;
    rayPlaces[r].smallBits = bits;
  }
  static void PrepareShortcut(const Vect& c, FormShortcut& out);
  // value := form . ray in 128 bits; false when the sizes do not allow it.
  bool SmallValue(const FormShortcut& form, int32_t r, Int128& value);
  // value := form . ray, in 128-bit integers when the sizes allow it.
  void ValueOnRay(const Vect& form, const FormShortcut& shortcut, int32_t r, mpz_class& value);
  // raySign[r] and rayValue[r] := the sign and value of the constraint on ray r.
  int EvaluateRay(const Vect& c, int32_t r);
  // Every ray, as AddConstraint's plain evaluation; notes the signs seen.
  void EvaluateEveryRay(const Vect& c, bool& someNegative, bool& somePositive);
  void Dispatch(const Vect& c, bool someNegative, bool somePositive);
  bool NewRayInMachineIntegers(Pair pair, int32_t h);
  // Makes every mark of the search out of date (a new constraint, or values
  // written into rayValue from outside).
  void NextSearchSerial();
  Reached* ReachedEntry(int32_t r) {
    const uint64_t mark = rayPlaces[r].mark;
    if ((mark >> 32) != searchSerial) return nullptr;
    return &reached[static_cast<uint32_t>(mark)];
  }
  // The constraint's value on ray r, wherever it was put.
  const mpz_class& ValueOf(int32_t r, mpz_class& scratch);
  bool SmallValueOf(int32_t r, Int128& value, int& bits);
  void ForgetPoint(int32_t r) {
    if constexpr (N == 4) rayPlaces[r].point[0] = std::numeric_limits<double>::quiet_NaN();
  }

  // The search: true when it has added c; false when c must take the full
  // evaluation instead (then nothing has changed).
  bool AddConstraintBySearch(const Vect& c);
  // Makes the search form once a computation and cleans the signs.
  void StartSearch();
  int EvaluateOnce(const Vect& c, int32_t r);
  const SectionPoint* Point(int32_t r);
  // c / searchForm on ray r, roughly, with both scaled.
  double ApproxValue(int32_t r);
  double ApproxValue(const SectionPoint& point) const;
  bool ValueRatioLess(int32_t u, int32_t v);
  template <class Visit>
  void ForEachEdgeNeighbour(int32_t r, Visit visit);
  int32_t CyclePosition(int32_t r);
  // The ray a descent steps to: the lowest offered (below the limit, if
  // any; else the first is taken whatever its value), one of a hub only when
  // no other is offered.
  class StepChoice {
   public:
    StepChoice() = default;
    explicit StepChoice(double limit) : bounded_(true), value_(limit), hubValue_(limit) {}
    void Offer(int32_t r, double x, bool hub) {
      int32_t& ray = hub ? hub_ : ray_;
      double& value = hub ? hubValue_ : value_;
      if ((ray < 0 && !bounded_) || x < value) {
        ray = r;
        value = x;
      }
    }
    int32_t Ray() const { return ray_ >= 0 ? ray_ : hub_; }
    double Value() const { return ray_ >= 0 ? value_ : hubValue_; }

   private:
    bool bounded_ = false;
    int32_t ray_ = -1, hub_ = -1;
    double value_ = 0, hubValue_ = 0;
  };
  static constexpr std::size_t kHubFacets = 16;
  bool IsHub(int32_t r) const;
  // R^4: the live facets through a hub in their cyclic order around it, and
  // the hub's edge neighbours between them (neighbours[i] lies on facets[i]
  // and facets[i + 1]). Kept
  // between constraints while the hub's facet list stays as it was; a stale
  // order only steers worse, every answer it gives is checked exactly.
  struct HubCycle {
    std::size_t listSize = 0;
    int32_t listLast = -1;
    int32_t newestFacet = -1;  // facets after it were made since
    VectInt facets, neighbours;
  };
  const HubCycle* CycleAroundHub(int32_t v);
  std::array<double, N> ScaledForm(int32_t f) const;
  // The place i in the hub's cycle where c leaves the cone of its facets
  // (neighbours[i] is then lower than the hub), or where c lies in the cone
  // of facets 0, i and i + 1; found in doubles.
  std::size_t WedgeOf(const HubCycle& cycle) const;
  // Whether c is a nonnegative combination of the three facets and the search
  // form, checked exactly: then c is 0 or more on the whole cone.
  bool NonnegativeOnCone(const Vect& c, int32_t f, int32_t g, int32_t h);
  int32_t DescendApproximately(int32_t start);
  int32_t DescendExactly(const Vect& c, int32_t& start);
  bool SpreadFromNegative(const Vect& c, int32_t negative, VectInt& hitFacets);
  void HitFacetsOfEdge(int32_t a, int32_t b, VectInt& hit);
  void RefreshLandmarks();

  Vect searchForm;  // positive on the cone but at 0, once the search is ready
  FormShortcut searchFormShortcut;
  int searchFormScale = 0;    // the power of 2 of its largest coordinate
  bool searchReady = false;   // searchForm is set for this computation
  bool searchBroken = false;  // the search met what it cannot handle: full evaluation from then on
  bool signsClean = false;    // raySign is 1 on every live ray (see raySign)
  uint32_t searchSerial = 1;  // marks of serial 0 are never current
  FormShortcut constraintShortcut;
  std::vector<RayPlace> rayPlaces;
  std::vector<uint32_t> facetHit;  // R^4, per facet: the search serial at which it was reached
  std::vector<Reached> reached;    // this constraint's evaluated rays
  VectInt searchQueue;  // R^4, per facet the spread reached: the negative ray it came through
  VectInt hitFacets;      // the facets through a ray of sign 0 or less
  VectInt cyclePosition;  // per ray: its place in cycle (checked before use)
  // Spread-out rays where a descent may start, each with its point: every
  // constraint looks at all of them first.
  struct Landmark {
    int32_t ray = -1;
    SectionPoint point{};
  };
  std::vector<Landmark> landmarks;
  int32_t landmarkDensity = 1;  // landmarks per square root of the ray count
  int32_t descentsCounted = 0;  // since the density was last looked at
  int64_t descentStepsCounted = 0;
  std::unordered_map<int32_t, HubCycle> hubCycles;  // R^4, by hub ray (cleared when rays are renumbered)
  VectInt scratchCycleFacets, scratchCycleNeighbours;
  BigMatrix<N> hubMatrix, hubAdjugate;  // the redundancy certificate at a hub, kept to spare allocations
  mpz_class hubDet, hubX;
  int32_t lastMinimum = -1;  // where the previous descent ended
  mpz_class searchTmp0, searchTmp1, searchTmp2, searchTmp3;
  SectionPoint pointScratch{};
};

// Strict lexicographic order of exact vectors.
template <std::size_t N>
bool LexLess(const BigVect<N>& a, const BigVect<N>& b) {
  for (std::size_t i = 0; i < N; ++i) {
    const int c = cmp(a[i], b[i]);
    if (c != 0) return c < 0;
  }
  return false;
}

// The quicksort of the constraints and of the results, by the keys of
// positions lo..hi. Not stable: equal keys land where this partition scheme
// puts them, and the results' order depends on it, so it is kept as it is
// rather than replaced by std::sort. The pivot key is copied into pivot
// before each partition (keys may move with the exchanges); the recursion
// takes the left part, the loop the right one.
template <std::size_t N, class KeyAt, class Exchange>
void LexQuickSort(int32_t lo, int32_t hi, KeyAt key, Exchange exchange, BigVect<N>& pivot) {
  while (lo < hi) {
    pivot = key((lo + hi) / 2);
    int32_t i = lo, j = hi;
    do {
      while (LexLess<N>(key(i), pivot)) ++i;
      while (LexLess<N>(pivot, key(j))) --j;
      if (i <= j) {
        if (i < j) exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    LexQuickSort<N>(lo, j, key, exchange, pivot);
    lo = i;
  }
}

extern template class ConeEngine<3, EdgeFacetUpdate::AppendNewRay>;
extern template class ConeEngine<3, EdgeFacetUpdate::ReplaceCutRay>;
extern template class ConeEngine<4, EdgeFacetUpdate::ReplaceCutRay>;
