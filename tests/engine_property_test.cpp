// Random, very degenerate constraint lists: after every constraint the engine
// must be consistent, and for a pointed cone its rays and facets must be the
// ones a brute-force enumeration finds.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>

#include "EngineProbe.h"

namespace {

template <std::size_t N>
using Vects = std::vector<BigVect<N>>;

// Rank of a list of exact vectors (Gaussian elimination over the rationals).
template <std::size_t N>
int Rank(const Vects<N>& vs) {
  std::vector<std::array<mpq_class, N>> m;
  for (const auto& v : vs) {
    std::array<mpq_class, N> row;
    for (std::size_t k = 0; k < N; ++k) row[k] = v[k];
    m.push_back(row);
  }
  int rank = 0;
  for (std::size_t col = 0; col < N && rank < static_cast<int>(m.size()); ++col) {
    std::size_t p = rank;
    while (p < m.size() && sgn(m[p][col]) == 0) ++p;
    if (p == m.size()) continue;
    std::swap(m[p], m[rank]);
    for (std::size_t r = 0; r < m.size(); ++r) {
      if (r == static_cast<std::size_t>(rank) || sgn(m[r][col]) == 0) continue;
      const mpq_class f = m[r][col] / m[rank][col];
      for (std::size_t k = 0; k < N; ++k) m[r][k] -= f * m[rank][k];
    }
    ++rank;
  }
  return rank;
}

// The brute force runs in machine integers: the tests' coefficients are tiny.
template <std::size_t N>
using SmallVect = std::array<long long, N>;

long long Det2(long long a, long long b, long long c, long long d) { return a * d - b * c; }

// A vector orthogonal to N - 1 vectors (zero when they are dependent): the
// signed maximal minors of the matrix of the rows.
template <std::size_t N>
SmallVect<N> Orthogonal(const std::array<const SmallVect<N>*, N - 1>& rows) {
  SmallVect<N> d;
  if constexpr (N == 3) {
    const auto &u = *rows[0], &v = *rows[1];
    d = {Det2(u[1], u[2], v[1], v[2]), -Det2(u[0], u[2], v[0], v[2]), Det2(u[0], u[1], v[0], v[1])};
  } else {
    const auto &u = *rows[0], &v = *rows[1], &w = *rows[2];
    for (std::size_t k = 0; k < 4; ++k) {
      std::size_t c[3], n = 0;
      for (std::size_t j = 0; j < 4; ++j)
        if (j != k) c[n++] = j;
      const long long det = u[c[0]] * Det2(v[c[1]], v[c[2]], w[c[1]], w[c[2]]) -
                            u[c[1]] * Det2(v[c[0]], v[c[2]], w[c[0]], w[c[2]]) +
                            u[c[2]] * Det2(v[c[0]], v[c[1]], w[c[0]], w[c[1]]);
      d[k] = (k % 2 == 0) ? det : -det;
    }
  }
  return d;
}

// Extreme rays of the pointed cone {x : c.x >= 0 for every c}: the directions
// of rank-(N-1) subsets of constraints that satisfy every constraint.
template <std::size_t N>
std::set<BigVect<N>> BruteForceRays(const Vects<N>& input) {
  std::set<SmallVect<N>> distinct;
  for (BigVect<N> c : input) {
    if (!NormalizeBI<N>(c)) continue;
    SmallVect<N> small;
    for (std::size_t k = 0; k < N; ++k) small[k] = c[k].get_si();
    distinct.insert(small);
  }
  const std::vector<SmallVect<N>> cs(distinct.begin(), distinct.end());
  std::set<BigVect<N>> found;
  std::array<const SmallVect<N>*, N - 1> rows;
  auto visit = [&](auto&& self, std::size_t start, std::size_t depth) -> void {
    if (depth == N - 1) {
      const SmallVect<N> d = Orthogonal<N>(rows);
      long long g = 0;
      for (long long x : d) g = std::gcd(g, x);
      if (g == 0) return;
      for (long long sign : {g, -g}) {
        bool inside = true;
        for (const auto& c : cs) {
          long long v = 0;
          for (std::size_t k = 0; k < N; ++k) v += c[k] * d[k];
          if (v * sign < 0) {
            inside = false;
            break;
          }
        }
        if (!inside) continue;
        BigVect<N> r;
        for (std::size_t k = 0; k < N; ++k) r[k] = static_cast<long>(d[k] / sign);
        found.insert(r);
      }
      return;
    }
    for (std::size_t i = start; i < cs.size(); ++i) {
      rows[depth] = &cs[i];
      self(self, i + 1, depth + 1);
    }
  };
  visit(visit, 0, 0);
  return found;
}

template <std::size_t N>
BigVect<N> Normalized(BigVect<N> v) {
  NormalizeBI<N>(v);
  return v;
}

// Random constraints with small coefficients, repeats, multiples and zeros, in
// five flavours by seed: positive on (1, 0, ..) so that the cone is pointed
// and full-dimensional (a polytope in the cut x0 = 1); the same with a few
// equations (pairs c, -c); constraints free of the last coordinate, which
// stays in the linearity subspace; very few constraints; anything at all.
template <std::size_t N>
Vects<N> RandomConstraints(std::mt19937& rng, unsigned flavour, int count) {
  Vects<N> cs;
  std::uniform_int_distribution<int> coef(-2, 2), pick(0, 9), weight(0, 3);
  if (flavour == 3) count = 1 + static_cast<int>(rng() % (N + 2));
  for (int i = 0; i < count; ++i) {
    const int kind = pick(rng);
    if (kind == 0 && !cs.empty()) {
      cs.push_back(cs[rng() % cs.size()]);  // repeat
    } else if (kind == 1 && !cs.empty()) {
      BigVect<N> v = cs[rng() % cs.size()];  // positive multiple
      for (auto& x : v) x *= 3;
      cs.push_back(v);
    } else if (kind == 2) {
      cs.push_back(BigVect<N>{});  // the zero vector
    } else {
      BigVect<N> v;
      for (auto& x : v) x = coef(rng);
      if (flavour <= 1) v[0] = weight(rng);  // 0: the ray (1, 0, ..) on the boundary
      if (flavour == 2) v[N - 1] = 0;
      cs.push_back(v);
      if (flavour == 1 && kind == 3) {
        for (auto& x : v) x = -x;
        cs.push_back(v);
      }
    }
  }
  return cs;
}

template <class Engine, std::size_t N>
void CheckRandomCones(unsigned seeds, int count) {
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    const Vects<N> cs = RandomConstraints<N>(rng, seed % 5, count);
    Engine e;
    e.InitEngine();
    for (std::size_t i = 0; i < cs.size(); ++i) {
      e.AddConstraint(cs[i]);
      std::string why;
      ASSERT_TRUE(e.CheckInvariants(&why)) << "seed " << seed << " after constraint " << i << ": " << why;
      mpz_class v;
      for (int32_t r = 0; r <= e.rays.high; ++r) {
        if (e.raySign[r] < 0) continue;
        for (std::size_t j = 0; j <= i; ++j) {
          DotProductBI<N>(cs[j], e.rays[r].vect, v);
          ASSERT_GE(sgn(v), 0) << "seed " << seed << ": ray " << r << " violates constraint " << j;
        }
      }
    }
    e.Compact();
    std::string why;
    ASSERT_TRUE(e.CheckInvariants(&why)) << "seed " << seed << " after compaction: " << why;
    if (e.rankHigh != static_cast<int32_t>(N) - 1) continue;  // not pointed: no brute-force answer

    std::set<BigVect<N>> rays;
    for (int32_t r = 0; r <= e.rays.high; ++r) rays.insert(e.rays[r].vect);
    ASSERT_EQ(rays.size(), static_cast<std::size_t>(e.rays.high + 1)) << "seed " << seed << ": repeated ray";
    const auto expected = BruteForceRays<N>(cs);
    ASSERT_EQ(rays, expected) << "seed " << seed;

    // The facets are exactly the constraints whose rays span a hyperplane of the span.
    const int spanRank = e.skeletonHigh + 1;
    std::set<BigVect<N>> facets, extremeConstraints;
    for (int32_t f = 0; f <= e.facets.high; ++f) facets.insert(Normalized<N>(e.facets[f].vect));
    ASSERT_EQ(facets.size(), static_cast<std::size_t>(e.facets.high + 1)) << "seed " << seed << ": repeated facet";
    for (const auto& c : cs) {
      Vects<N> tight;
      mpz_class v;
      bool vanishesEverywhere = true;
      for (const auto& r : expected) {
        DotProductBI<N>(c, r, v);
        if (sgn(v) == 0)
          tight.push_back(r);
        else
          vanishesEverywhere = false;
      }
      if (!vanishesEverywhere && Rank<N>(tight) == spanRank - 1) extremeConstraints.insert(Normalized<N>(c));
    }
    // In a cone that is not full-dimensional two constraints can cut out the
    // same facet with different coefficients; compare the facets' counts then.
    if (spanRank == static_cast<int>(N)) {
      EXPECT_EQ(facets, extremeConstraints) << "seed " << seed;
    }
    for (const auto& f : facets) EXPECT_TRUE(extremeConstraints.count(f)) << "seed " << seed;
  }
}

TEST(EngineProperty, RandomConesInR3) { CheckRandomCones<Probe3, 3>(1500, 30); }
TEST(EngineProperty, RandomConesInR3AppendingEdgeRays) { CheckRandomCones<Probe3Append, 3>(1500, 30); }
TEST(EngineProperty, RandomConesInR4) { CheckRandomCones<Probe4, 4>(1500, 40); }

// Many constraints through one ray and around it: a pointed cone over a
// polygon or polytope with highly degenerate vertices.
TEST(EngineProperty, ConstraintsThroughCommonRays) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coef(-3, 3);
    const BigVect<4> apex = Vec<4>({1, 0, 0, 0});
    Vects<4> cs;
    for (int i = 0; i < 40; ++i) {
      BigVect<4> c;
      for (std::size_t k = 1; k < 4; ++k) c[k] = coef(rng);
      c[0] = (i % 3 == 0) ? 0 : coef(rng) + 3;  // a third pass through the apex direction
      cs.push_back(c);
    }
    Probe4 e;
    e.InitEngine();
    for (const auto& c : cs) {
      e.AddConstraint(c);
      std::string why;
      ASSERT_TRUE(e.CheckInvariants(&why)) << "seed " << seed << ": " << why;
    }
    e.Compact();
    if (e.rankHigh == 3) {
      std::set<BigVect<4>> rays;
      for (int32_t r = 0; r <= e.rays.high; ++r) rays.insert(e.rays[r].vect);
      EXPECT_EQ(rays, BruteForceRays<4>(cs)) << "seed " << seed;
    }
  }
}

}  // namespace
