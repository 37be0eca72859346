// Inputs of the benchmarks, made from fixed seeds so that every run and
// every platform computes the same vectors.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "Utilities.h"

// Our own uniform and Gaussian variates (not the standard distributions, whose
// output differs between libraries).
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  uint64_t Below(uint64_t n) { return engine_() % n; }
  double Gauss() {
    const double u = 1.0 - Uniform();  // (0, 1]
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * Uniform());
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(i)]);
  }
  mpz_class Digits(int digits) {
    std::string s(1, char('1' + Below(9)));
    for (int i = 1; i < digits; ++i) s += char('0' + Below(10));
    return mpz_class(s);
  }

 private:
  std::mt19937_64 engine_;
};

using Point3 = std::array<double, 3>;

inline Point3 Normalized(Point3 p) {
  const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return {p[0] / n, p[1] / n, p[2] / n};
}

// `outer` well-spread points on the unit sphere (a Fibonacci lattice moved by
// Gaussian noise of deviation `jitter`, so no four are coplanar), the others
// strictly inside at radii in [rhoLo, rhoHi]: with rhoHi below the inradius
// of the outer hull every inner point is redundant, so the hull has exactly
// `outer` vertices. The jitter must stay well below the lattice spacing,
// about 3.5 / sqrt(outer).
inline std::vector<Point3> SpherePoints(Random& rng, int count, int outer, double rhoLo, double rhoHi,
                                        double jitter = 0.02) {
  std::vector<Point3> points;
  const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < outer; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / outer, r = std::sqrt(1.0 - z * z);
    const double phi = golden * i;
    points.push_back(Normalized({r * std::cos(phi) + jitter * rng.Gauss(), r * std::sin(phi) + jitter * rng.Gauss(),
                                 z + jitter * rng.Gauss()}));
  }
  for (int i = outer; i < count; ++i) {
    const Point3 u = Normalized({rng.Gauss(), rng.Gauss(), rng.Gauss()});
    const double rho = rng.Uniform(rhoLo, rhoHi);
    points.push_back({rho * u[0], rho * u[1], rho * u[2]});
  }
  rng.Shuffle(points);
  return points;
}

inline mpz_class Round(double x) { return mpz_class(std::lround(x)); }

// 9800 points near the sphere of radius 10^4, 300 of them extreme. As 1-forms
// (R, p) the cone is over the polar polytope {X : R + p.X >= 0}, one facet per
// extreme point; as rays (1, p) it is over their hull.
inline VectArrayBI03 NearSphereVectors(bool hyperplanes) {
  Random rng(1001);
  const int64_t radius = 10000;
  VectArrayBI03 vectors;
  for (const Point3& p : SpherePoints(rng, 9800, 300, 0.90, 0.98))
    vectors.push_back({hyperplanes ? mpz_class(radius) : mpz_class(1), Round(radius * p[0]), Round(radius * p[1]),
                       Round(radius * p[2])});
  return vectors;
}

// The 1-forms (1000, round(1000 p)) of `count` points p uniform on the unit
// sphere: the polar of their hull. Rounding leaves a part of them inside the
// hull of the others, and repeats some.
inline VectArrayBI03 RoundedSphereForms(int count, uint64_t seed) {
  Random rng(seed);
  VectArrayBI03 forms;
  for (int i = 0; i < count; ++i) {
    const Point3 u = Normalized({rng.Gauss(), rng.Gauss(), rng.Gauss()});
    forms.push_back({mpz_class(1000), Round(1000 * u[0]), Round(1000 * u[1]), Round(1000 * u[2])});
  }
  return forms;
}

// The moment curve (1, t, t^2, t^3) at t = 1..count, in this order. As
// 1-forms every one is a facet, of the polar of a cyclic polytope; as rays
// every one is extreme, and the first and the last lie on nearly every facet.
inline VectArrayBI03 MomentCurve(int count) {
  VectArrayBI03 vectors;
  for (int64_t t = 1; t <= count; ++t) vectors.push_back({mpz_class(1), mpz_class(t), mpz_class(t * t), mpz_class(t * t * t)});
  return vectors;
}

// Vectors as the program's editor holds them: one a line, in braces (a line
// break alone does not end a vector).
template <class Vectors>
void AppendVectors(std::string& text, const Vectors& vectors) {
  for (const auto& v : vectors) {
    text += '{';
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k) text += ", ";
      text += v[k].get_str();
    }
    text += "}\n";
  }
}
