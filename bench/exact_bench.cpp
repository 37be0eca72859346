// The exact primitives that the engine's inner loops are made of, on
// coefficients of the sizes users feed it (a few digits to 60 digits).
#include <benchmark/benchmark.h>

#include <random>

#include "Utilities.h"

namespace {

mpz_class RandomDigits(std::mt19937_64& rng, int digits) {
  std::string s(1, char('1' + rng() % 9));
  for (int i = 1; i < digits; ++i) s += char('0' + rng() % 10);
  if (rng() % 2) s.insert(0, "-");
  return mpz_class(s);
}

void BM_DotProduct03(benchmark::State& state) {
  std::mt19937_64 rng(1);
  VectBI03 a, b;
  for (int i = 0; i < 4; ++i) {
    a[i] = RandomDigits(rng, int(state.range(0)));
    b[i] = RandomDigits(rng, int(state.range(0)));
  }
  mpz_class r;
  for (auto _ : state) {
    DotProductBI03(a, b, r);
    benchmark::DoNotOptimize(r.get_mpz_t());
  }
}
BENCHMARK(BM_DotProduct03)->Arg(3)->Arg(60);

void BM_Normalize03(benchmark::State& state) {
  std::mt19937_64 rng(2);
  VectBI03 v;
  const mpz_class f = RandomDigits(rng, 20);
  for (int i = 0; i < 4; ++i) v[i] = RandomDigits(rng, int(state.range(0))) * f;
  VectBI03 w;
  for (auto _ : state) {
    w = v;
    benchmark::DoNotOptimize(NormalizeBI03(w));
  }
}
BENCHMARK(BM_Normalize03)->Arg(3)->Arg(60);

}  // namespace
