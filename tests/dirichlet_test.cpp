// Dirichlet polyhedra: known fundamental domains, the split of the words over
// workers, stop, errors and the life cycle of the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "BeepCounter.h"
#include "DirichletPolyhedron.h"
#include "ExactBuilders.h"
#include "FakeHost.h"
#include "GuiQueue.h"
#include "WorkerCount.h"
#include "PolyhedralCone.h"

namespace {


template <std::size_t N>
struct DirichletCase {
  std::vector<BigMatrix<N>> generators;
  BigMatrix<N> quadForm;
  BigVect<N> basePoint;
  BigMatrix<N> conj{};
  bool useConjugation = false;
};

// Runs a computation to its end; returns its error text.
template <std::size_t N>
std::string RunToEnd(DirichletPolyhedron<N>& driver, GuiQueue& gui, const DirichletCase<N>& c, int wordLength) {
  std::string error, doneError;
  bool done = false;
  BigMatrix<N> adj;
  mpz_class det = 1;
  if (c.useConjugation) {
    EXPECT_TRUE(AdjugateBI<N>(c.conj, adj, det));
  }
  driver.Compute(error, c.generators, static_cast<int32_t>(c.generators.size()) - 1, wordLength, c.basePoint, c.conj,
                 adj, c.quadForm, det, c.useConjugation, [&](const std::string& e) {
                   done = true;
                   doneError = e;
                 });
  if (!error.empty()) return error;
  EXPECT_TRUE(gui.PumpUntil([&] { return done; }));
  return doneError;
}

template <std::size_t N>
std::set<BigVect<N>> VectSet(const ElementArray<N>& list) {
  std::set<BigVect<N>> out;
  for (int32_t i = 0; i <= list.high; ++i) out.insert(list[i].vect);
  return out;
}

// PSL(2, Z) acting on binary quadratic forms a x^2 + 2b xy + c y^2, written
// (a, b, c), by g M g^T: S, T and T^-1, with the invariant form 2 det and the
// form of the point 2i. Its Dirichlet domain is the standard fundamental region.
DirichletCase<3> ModularGroup() {
  return {{Mat<3>({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}), Mat<3>({{1, 2, 1}, {0, 1, 1}, {0, 0, 1}}),
           Mat<3>({{1, -2, 1}, {0, 1, -1}, {0, 0, 1}})},
          Mat<3>({{0, 0, 1}, {0, -2, 0}, {1, 0, 0}}),
          Vec<3>({4, 0, 1})};
}
const std::set<BigVect<3>> kModularFacets = {Vec<3>({0, -2, 1}), Vec<3>({0, 2, 1}), Vec<3>({1, 0, -1})};
const std::set<BigVect<3>> kModularRays = {Vec<3>({1, 0, 0}), Vec<3>({2, -1, 2}), Vec<3>({2, 1, 2})};

// Finite reflection groups with the Euclidean form: the Dirichlet domain of a
// point inside a Weyl chamber is that chamber. B3: x0 >= x1 >= x2 >= 0.
DirichletCase<3> WeylB3() {
  return {{Mat<3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), Mat<3>({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}),
           Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}})},
          Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
          Vec<3>({3, 2, 1})};
}

// B4: x0 >= x1 >= x2 >= x3 >= 0.
DirichletCase<4> WeylB4() {
  return {{Mat<4>({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
           Mat<4>({{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}),
           Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}),
           Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}})},
          Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
          Vec<4>({4, 3, 2, 1})};
}

// The hyperbolic reflection group of the lattice with form -x0^2 + x1^2 +
// x2^2 + x3^2 (Coxeter diagram 4-4-3): its chamber is the simplex with one
// ideal vertex (1, 1, 0, 0) bounded by x1 >= x2 >= x3 >= 0 and
// x0 >= x1 + x2 + x3, and the Dirichlet domain of an inner point is that chamber.
DirichletCase<4> HyperbolicSimplex() {
  return {{Mat<4>({{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}),
           Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}),
           Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}}),
           Mat<4>({{2, -1, -1, -1}, {1, 0, -1, -1}, {1, -1, 0, -1}, {1, -1, -1, 0}})},
          Mat<4>({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
          Vec<4>({10, 3, 2, 1})};
}

// The cone of every word's form, found without the driver: all words of
// length 1..L (conjugated back by T when asked, skipping non-integral ones),
// their bisector forms, one engine.
template <std::size_t N>
void BruteForceCone(const DirichletCase<N>& c, int length, PolyhedralCone<N>& cone, int* skipped = nullptr) {
  BigMatrix<N> adj;
  mpz_class det = 1;
  if (c.useConjugation) {
    EXPECT_TRUE(AdjugateBI<N>(c.conj, adj, det));
  }
  BigMatrix<N> start{};
  for (std::size_t i = 0; i < N; ++i) start[i][i] = 1;
  if (c.useConjugation) start = c.conj;
  std::vector<BigVect<N>> forms;
  std::vector<BigMatrix<N>> level = {start};  // products M_lk ... M_l1 (. T)
  for (int k = 1; k <= length; ++k) {
    std::vector<BigMatrix<N>> next;
    for (const auto& prefix : level)
      for (const auto& m : c.generators) {
        BigMatrix<N> w, x;
        MultiplyMatricesBI<N>(w, m, prefix);
        next.push_back(w);
        x = w;
        if (c.useConjugation) {
          MultiplyMatricesBI<N>(x, adj, w);
          bool integral = true;
          for (auto& row : x)
            for (auto& e : row) integral = integral && mpz_divisible_p(e.get_mpz_t(), det.get_mpz_t());
          if (!integral) {
            if (skipped) ++*skipped;
            continue;
          }
          for (auto& row : x)
            for (auto& e : row) e /= det;
        }
        BigVect<N> image, diff, form;
        MultiplyMatrixVectorBI<N>(x, c.basePoint, image);
        for (std::size_t i = 0; i < N; ++i) diff[i] = c.basePoint[i] - image[i];
        MultiplyMatrixVectorBI<N>(c.quadForm, diff, form);
        if (!NormalizeBI<N>(form)) continue;
        mpz_class v;
        DotProductBI<N>(form, c.basePoint, v);
        if (v < 0)
          for (auto& e : form) e = -e;
        forms.push_back(form);
      }
    level = next;
  }
  std::string error;
  cone.Compute(error, static_cast<int32_t>(forms.size()) - 1, forms, true);
  if (forms.empty()) cone.InitEngine();
}

// Facets compared by what they cut out: the set of rays on each.
template <std::size_t N>
std::multiset<std::set<BigVect<N>>> FacetIncidences(const ElementArray<N>& facets, const ElementArray<N>& rays) {
  std::multiset<std::set<BigVect<N>>> out;
  for (int32_t f = 0; f <= facets.high; ++f) {
    std::set<BigVect<N>> on;
    for (int32_t r : facets[f].incList) on.insert(rays[r].vect);
    out.insert(on);
  }
  return out;
}

TEST(Dirichlet, ModularGroupForEveryWordLength) {
  WorkerCount workers(3);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  for (int length = 1; length <= 10; ++length) {
    ASSERT_EQ(RunToEnd(driver, gui, ModularGroup(), length), "") << length;
    EXPECT_EQ(VectSet(driver.facets), kModularFacets) << length;
    EXPECT_EQ(VectSet(driver.rays), kModularRays) << length;
    EXPECT_EQ(driver.rankHigh, 2);
    EXPECT_EQ(driver.skeletonHigh, 2);
  }
}

TEST(Dirichlet, ReflectionGroupsGiveTheirChambers) {
  WorkerCount workers(2);
  GuiQueue gui;
  TDirichletPolyhedron02 driver3(nullptr, gui.Poster());
  TDirichletPolyhedron03 driver4(nullptr, gui.Poster());
  for (int length = 1; length <= 5; ++length) {
    ASSERT_EQ(RunToEnd(driver3, gui, WeylB3(), length), "");
    EXPECT_EQ(VectSet(driver3.facets),
              (std::set<BigVect<3>>{Vec<3>({1, -1, 0}), Vec<3>({0, 1, -1}), Vec<3>({0, 0, 1})}));
    EXPECT_EQ(VectSet(driver3.rays), (std::set<BigVect<3>>{Vec<3>({1, 0, 0}), Vec<3>({1, 1, 0}), Vec<3>({1, 1, 1})}));

    ASSERT_EQ(RunToEnd(driver4, gui, WeylB4(), length), "");
    EXPECT_EQ(VectSet(driver4.facets), (std::set<BigVect<4>>{Vec<4>({1, -1, 0, 0}), Vec<4>({0, 1, -1, 0}),
                                                             Vec<4>({0, 0, 1, -1}), Vec<4>({0, 0, 0, 1})}));
    EXPECT_EQ(VectSet(driver4.rays), (std::set<BigVect<4>>{Vec<4>({1, 0, 0, 0}), Vec<4>({1, 1, 0, 0}),
                                                           Vec<4>({1, 1, 1, 0}), Vec<4>({1, 1, 1, 1})}));
    EXPECT_EQ(driver4.cutForm, Vec<4>({1, 0, 0, 0}));

    ASSERT_EQ(RunToEnd(driver4, gui, HyperbolicSimplex(), length), "");
    EXPECT_EQ(VectSet(driver4.facets), (std::set<BigVect<4>>{Vec<4>({0, 1, -1, 0}), Vec<4>({0, 0, 1, -1}),
                                                             Vec<4>({0, 0, 0, 1}), Vec<4>({1, -1, -1, -1})}));
    EXPECT_EQ(VectSet(driver4.rays), (std::set<BigVect<4>>{Vec<4>({1, 0, 0, 0}), Vec<4>({3, 1, 1, 1}),
                                                           Vec<4>({2, 1, 1, 0}), Vec<4>({1, 1, 0, 0})}));
  }
  EXPECT_EQ(driver4.totalHyperplanes, 4 + 16 + 64 + 256 + 1024);
}

TEST(Dirichlet, LinealityAndTheWholeSpace) {
  WorkerCount workers(2);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  // The symmetric group permuting coordinates fixes the line of (1, 1, 1).
  DirichletCase<3> s3{{Mat<3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), Mat<3>({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}})},
                      Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                      Vec<3>({3, 2, 1})};
  ASSERT_EQ(RunToEnd(driver, gui, s3, 3), "");
  EXPECT_EQ(VectSet(driver.facets), (std::set<BigVect<3>>{Vec<3>({1, -1, 0}), Vec<3>({0, 1, -1})}));
  EXPECT_EQ(driver.rankHigh, 1);
  EXPECT_EQ(driver.skeletonHigh, 1);
  int free = 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (!driver.rowUsed[i]) {
      ++free;
      BigVect<3> row = driver.linearityBasis[i];
      if (sgn(row[0]) < 0)
        for (auto& x : row) x = -x;
      EXPECT_EQ(row, Vec<3>({1, 1, 1}));
    }
  EXPECT_EQ(free, 1);

  // Every word fixes the base point: no form at all.
  DirichletCase<3> fixing{{Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Mat<3>({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}})},
                          Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                          Vec<3>({5, 1, 1})};
  ASSERT_EQ(RunToEnd(driver, gui, fixing, 4), "");
  EXPECT_EQ(driver.rankHigh, -1);
  EXPECT_EQ(driver.skeletonHigh, -1);
  EXPECT_EQ(driver.facets.high, -1);
  EXPECT_EQ(driver.rays.high, -1);
}

TEST(Dirichlet, ImplicitEquationsReachTheMerge) {
  // Two words move q along x2 in opposite directions with forms that vanish
  // at q, so their signs stay as computed: x2 >= 0 and -x2 >= 0. The cone is
  // flat; each worker's cone is flat only if its share holds both words, so
  // the merge sees the flat cone only through the published opposite pairs.
  DirichletCase<3> flat{{Mat<3>({{1, 0, 0}, {0, 1, 0}, {-1, 0, 1}}), Mat<3>({{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}),
                         Mat<3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}})},
                        Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                        Vec<3>({1, 0, 0})};
  TPolyhedralCone02 expected;
  BruteForceCone(flat, 3, expected);
  ASSERT_LT(expected.skeletonHigh, expected.rankHigh);  // really not full-dimensional
  for (int count : {1, 2, 3}) {
    WorkerCount workers(count);
    GuiQueue gui;
    TDirichletPolyhedron02 driver(nullptr, gui.Poster());
    ASSERT_EQ(RunToEnd(driver, gui, flat, 3), "");
    EXPECT_EQ(driver.rankHigh, expected.rankHigh) << count;
    EXPECT_EQ(driver.skeletonHigh, expected.skeletonHigh) << count;
    EXPECT_EQ(VectSet(driver.rays), VectSet(expected.rays)) << count;
    EXPECT_EQ(FacetIncidences(driver.facets, driver.rays), FacetIncidences(expected.facets, expected.rays)) << count;
  }
}

TEST(Dirichlet, SameResultForAnyNumberOfWorkers) {
  std::set<BigVect<4>> facets, rays;
  for (int count : {1, 2, 3, 8}) {
    WorkerCount workers(count);
    GuiQueue gui;
    TDirichletPolyhedron03 driver(nullptr, gui.Poster());
    ASSERT_EQ(RunToEnd(driver, gui, HyperbolicSimplex(), 4), "");
    ASSERT_EQ(driver.threadSlots.size(), static_cast<std::size_t>(count));
    if (count == 8) {  // more workers than first letters: the surplus publish nothing
      for (int i = 4; i < 8; ++i) EXPECT_EQ(driver.threadSlots[i].formsHigh, -1);
    }
    if (count == 1) {
      facets = VectSet(driver.facets);
      rays = VectSet(driver.rays);
    }
    EXPECT_EQ(VectSet(driver.facets), facets) << count;
    EXPECT_EQ(VectSet(driver.rays), rays) << count;
  }
}

TEST(Dirichlet, Errors) {
  WorkerCount workers(2);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  std::string error;
  const Matrix0202BI id = Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  bool called = false;
  auto done = [&](const std::string&) { called = true; };
  driver.Compute(error, {}, -1, 2, Vec<3>({1, 0, 0}), id, id, id, 1, false, done);
  EXPECT_EQ(error, "At least one generating matrix must be passed");
  driver.Compute(error, {id}, 1, 2, Vec<3>({1, 0, 0}), id, id, id, 1, false, done);
  EXPECT_EQ(error, "Less generating matrices than expected");
  EXPECT_FALSE(driver.Running());
  gui.PumpAll();
  EXPECT_FALSE(called);
}

TEST(Dirichlet, StopRightAfterTheStartMergesThePartialCone) {
  WorkerCount workers(1);
  GuiQueue gui;
  FakeHost host;
  host.stop = true;
  TDirichletPolyhedron02 driver(&host, gui.Poster());
  ASSERT_EQ(RunToEnd(driver, gui, ModularGroup(), 7), "");
  // Only S, S^2 = 1, S^3, S^4 and the extensions of S^4: every word of
  // length 1 and 2 again, so the partial cone is already the whole answer.
  EXPECT_EQ(VectSet(driver.facets), kModularFacets);
  EXPECT_TRUE(host.meter.empty());  // stopped before the first progress report

  // Without stop the meter climbs to a full bar and never beyond it.
  host.stop = false;
  ASSERT_EQ(RunToEnd(driver, gui, ModularGroup(), 5), "");
  ASSERT_FALSE(host.meter.empty());
  EXPECT_DOUBLE_EQ(host.meter.back(), 1.0);
  for (double m : host.meter) EXPECT_TRUE(m >= 0.0 && m <= 1.0) << m;
}

// The 48 signed permutations of R^3 with the Euclidean form: the Dirichlet
// domain of (5, 3, 1) is the chamber x0 >= x1 >= x2 >= 0, found from the words
// of length 1, while longer words only repeat the group's 48 elements.
DirichletCase<3> SignedPermutations3() {
  return {SignedPermutations<3>(), Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec<3>({5, 3, 1})};
}

TEST(Dirichlet, ProgressCallsCoalesceIntoTheLatestValue) {
  GuiQueue gui;
  std::vector<double> shown;
  const LatestProgressPoster progress(gui.Poster(), [&](double value) { shown.push_back(value); });
  // (values posted, pumped afterwards) -> values shown so far
  const struct {
    std::vector<double> posted;
    std::vector<double> shown;
  } steps[] = {{{0.1, 0.2, 0.3}, {0.3}}, {{0.4}, {0.3, 0.4}}, {{}, {0.3, 0.4}}, {{0.5, 0.6}, {0.3, 0.4, 0.6}}};
  for (const auto& step : steps) {
    for (double v : step.posted) progress(v);
    gui.PumpAll();
    EXPECT_EQ(shown, step.shown);
  }
  EXPECT_EQ(gui.MostWaiting(), 0u);
}

TEST(Dirichlet, ProgressNeverQueuesUpAndStopIsHeardAtOnce) {
  // The GUI thread is held inside the first meter update while the worker
  // passes thousands of stop tests, as a window busy repainting would be;
  // then a Stop click arrives behind whatever calls wait in the queue.
  constexpr int64_t kHeldFor = 5000;
  class SlowGuiHost : public FakeHost {
   public:
    explicit SlowGuiHost(GuiPoster post) : post_(std::move(post)) {}
    bool StopPressed() const override {
      ++stopTests;
      return FakeHost::StopPressed();
    }
    void UpdateMeter(double value) override {
      FakeHost::UpdateMeter(value);
      if (meter.size() != 1) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (stopTests < kHeldFor && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      post_([this] { stop = true; });  // the Stop click
    }
    mutable std::atomic<int64_t> stopTests{0};

   private:
    GuiPoster post_;
  };
  WorkerCount workers(1);
  GuiQueue gui;
  SlowGuiHost host(gui.Poster());
  TDirichletPolyhedron02 driver(&host, gui.Poster());
  const int wordLength = 4;
  ASSERT_EQ(RunToEnd(driver, gui, SignedPermutations3(), wordLength), "");
  ASSERT_GE(host.stopTests, kHeldFor);
  // At most one progress call ever waited, so the Stop click ran right after it.
  EXPECT_LE(gui.MostWaiting(), 1u);
  // Stopped long before the end; the words processed so far are merged.
  EXPECT_LT(driver.threadSlots[0].wordsDone, WordTotal(47, wordLength) / 20);
  EXPECT_GE(driver.threadSlots[0].wordsDone, kHeldFor);
  EXPECT_EQ(VectSet(driver.facets), (std::set<BigVect<3>>{Vec<3>({1, -1, 0}), Vec<3>({0, 1, -1}), Vec<3>({0, 0, 1})}));
}

TEST(Dirichlet, AnAbandonedComputationEndsAtTheNextWord) {
  // At word length 8 a worker's first stop test comes only after the words
  // that start with its first letter and a prefix of 3 more: 1 + 48 + ... +
  // 48^4 of them. A closing program does not wait for it.
  const int64_t firstStopTest = 1 + 48 + 48 * 48 + 48 * 48 * 48 + 48 * 48 * 48 * 48;
  WorkerCount workers(3);
  GuiQueue gui;
  FakeHost host;
  TDirichletPolyhedron02 driver(&host, gui.Poster());
  const auto group = SignedPermutations3();
  std::string error;
  bool done = false;
  BigMatrix<3> none;
  driver.Compute(error, group.generators, 47, 8, group.basePoint, none, none, group.quadForm, 1, false,
                 [&](const std::string&) { done = true; });
  ASSERT_EQ(error, "");
  driver.StopAndWait();
  EXPECT_FALSE(driver.Running());
  for (const auto& slot : driver.threadSlots) {
    EXPECT_LT(slot.wordsDone, firstStopTest / 4);
    EXPECT_EQ(slot.formsHigh, -1);  // nothing published
  }
  gui.PumpAll();
  EXPECT_FALSE(done);  // it reports nothing

  // The next computation runs to its end as usual.
  ASSERT_EQ(RunToEnd(driver, gui, group, 1), "");
  EXPECT_EQ(VectSet(driver.facets), (std::set<BigVect<3>>{Vec<3>({1, -1, 0}), Vec<3>({0, 1, -1}), Vec<3>({0, 0, 1})}));
  EXPECT_EQ(driver.threadSlots[0].wordsDone + driver.threadSlots[1].wordsDone + driver.threadSlots[2].wordsDone, 48);
}

TEST(Dirichlet, FewerWordsThanWorkersAndTheWordTotal) {
  WorkerCount workers(4);
  GuiQueue gui;
  FakeHost host;
  TDirichletPolyhedron02 driver(&host, gui.Poster());
  DirichletCase<3> one{{Mat<3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}})}, Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                       Vec<3>({3, 2, 1})};
  ASSERT_EQ(RunToEnd(driver, gui, one, 1), "");  // one word, four workers: no division by zero
  EXPECT_EQ(VectSet(driver.facets), (std::set<BigVect<3>>{Vec<3>({1, -1, 0})}));
  for (double m : host.meter) EXPECT_TRUE(m >= 0.0 && m <= 1.0) << m;

  EXPECT_EQ(WordTotal(2, 3), 3 + 9 + 27);
  EXPECT_EQ(WordTotal(0, 10), 10);
  EXPECT_EQ(WordTotal(1000, 10), INT64_MAX);
  EXPECT_EQ(WordTotal(INT32_MAX - 1, 10), INT64_MAX);
  EXPECT_GE(GetProcessorCount(), 1);
}

TEST(Dirichlet, SecondComputationAfterALargerOne) {
  WorkerCount workers(3);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  ASSERT_EQ(RunToEnd(driver, gui, WeylB3(), 5), "");
  ASSERT_EQ(RunToEnd(driver, gui, ModularGroup(), 1), "");
  EXPECT_EQ(VectSet(driver.facets), kModularFacets);
  EXPECT_EQ(VectSet(driver.rays), kModularRays);
}

TEST(Dirichlet, ConjugatedWords) {
  WorkerCount workers(2);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  // The generators written in other coordinates, T.M.T^-1 with T unimodular:
  // conjugating back by T gives the modular group's own domain.
  const BigMatrix<3> t = Mat<3>({{1, 1, 0}, {0, 1, 0}, {2, 1, 1}});
  BigMatrix<3> adj, tm, conjugated;
  mpz_class det;
  ASSERT_TRUE(AdjugateBI02(t, adj, det));
  ASSERT_EQ(det, 1);
  DirichletCase<3> c = ModularGroup();
  for (auto& m : c.generators) {
    MultiplyMatricesBI02(tm, t, m);
    MultiplyMatricesBI02(conjugated, tm, adj);
    m = conjugated;
  }
  c.conj = t;
  c.useConjugation = true;
  for (int length : {1, 4}) {
    ASSERT_EQ(RunToEnd(driver, gui, c, length), "");
    EXPECT_EQ(VectSet(driver.facets), kModularFacets);
    EXPECT_EQ(VectSet(driver.rays), kModularRays);
  }
}

TEST(Dirichlet, ConjugatesThatAreNotIntegralAddNothing) {
  // T = diag(1, 2, 1): T^-1 W T is integral only for some words; the cone is
  // that of exactly those words.
  WorkerCount workers(2);
  GuiQueue gui;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  DirichletCase<3> c = ModularGroup();
  c.conj = Mat<3>({{1, 0, 0}, {0, 2, 0}, {0, 0, 1}});
  c.useConjugation = true;
  ASSERT_EQ(RunToEnd(driver, gui, c, 4), "");
  TPolyhedralCone02 expected;
  int skipped = 0;
  BruteForceCone(c, 4, expected, &skipped);
  ASSERT_GT(skipped, 0);
  std::set<BigVect<3>> facets;
  for (int32_t f = 0; f <= expected.facets.high; ++f) {
    BigVect<3> v = expected.facets[f].vect;
    NormalizeBI02(v);
    facets.insert(v);
  }
  EXPECT_EQ(VectSet(driver.facets), facets);
  EXPECT_EQ(VectSet(driver.rays), VectSet(expected.rays));
}

TEST(Dirichlet, AFailedWorkerFailsTheComputation) {
  // A worker that fails leaves its words out: the others' forms alone would
  // give a cone that is too large, so nothing is merged and the error is said.
  class FailingHost : public FakeHost {
   public:
    bool StopPressed() const override {
      if (fail) throw std::runtime_error("the stop flag could not be read");
      return false;
    }
    std::atomic<bool> fail{false};
  };
  WorkerCount workers(3);
  GuiQueue gui;
  FailingHost host;
  TDirichletPolyhedron02 driver(&host, gui.Poster());
  ASSERT_EQ(RunToEnd(driver, gui, ModularGroup(), 1), "");  // a good first result
  ASSERT_EQ(driver.facets.high, 2);
  host.fail = true;
  EXPECT_EQ(RunToEnd(driver, gui, ModularGroup(), 5), "the stop flag could not be read");
  EXPECT_EQ(driver.facets.high, -1);  // no half result left readable
  EXPECT_EQ(driver.rays.high, -1);
  EXPECT_FALSE(driver.Running());
}

TEST(Dirichlet, SortAfterInFourCoordinates) {
  WorkerCount workers(2);
  GuiQueue gui;
  FakeHost host;
  host.sortAfter = true;
  TDirichletPolyhedron03 driver(&host, gui.Poster());
  ASSERT_EQ(RunToEnd(driver, gui, HyperbolicSimplex(), 3), "");
  for (int32_t i = 0; i < driver.facets.high; ++i)
    EXPECT_TRUE(LexLess<4>(driver.facets[i].vect, driver.facets[i + 1].vect));
  for (int32_t i = 0; i < driver.rays.high; ++i) EXPECT_TRUE(LexLess<4>(driver.rays[i].vect, driver.rays[i + 1].vect));
}

TEST(Dirichlet, LifeCycle) {
  WorkerCount workers(3);
  GuiQueue gui;
  {
    // A second Compute while the workers run is refused.
    TDirichletPolyhedron03 driver(nullptr, gui.Poster());
    std::string error;
    bool done = false;
    const auto c = HyperbolicSimplex();
    BigMatrix<4> none;
    driver.Compute(error, c.generators, 3, 6, c.basePoint, none, none, c.quadForm, 1, false,
                   [&](const std::string&) { done = true; });
    ASSERT_EQ(error, "");
    std::string second;
    driver.Compute(second, c.generators, 3, 2, c.basePoint, none, none, c.quadForm, 1, false,
                   [](const std::string&) {});
    EXPECT_EQ(second, "A Dirichlet computation is already running");
    ASSERT_TRUE(gui.PumpUntil([&] { return done; }));
    EXPECT_EQ(driver.facets.high, 3);

    // Destroyed while computing: the workers are stopped and joined, and
    // their queued callbacks find nothing to do.
    done = false;
    driver.Compute(error, c.generators, 3, 10, c.basePoint, none, none, c.quadForm, 1, false,
                   [&](const std::string&) { done = true; });
    ASSERT_EQ(error, "");
  }
  gui.PumpAll();

  // An exception from the caller's completion work stays on the GUI side.
  BeepCounter beeps;
  TDirichletPolyhedron02 driver(nullptr, gui.Poster());
  std::string error;
  bool reached = false;
  const auto c = ModularGroup();
  BigMatrix<3> none;
  driver.Compute(error, c.generators, 2, 2, c.basePoint, none, none, c.quadForm, 1, false, [&](const std::string&) {
    reached = true;
    throw std::runtime_error("drawing failed");
  });
  ASSERT_TRUE(gui.PumpUntil([&] { return reached; }));
  EXPECT_EQ(beeps.count(), 1);
  EXPECT_FALSE(driver.Running());
}

}  // namespace
