// Normaliz through libnormaliz, with mpz_class integers (it still works in
// machine integers internally while they suffice, as it does for its users).
#include <libnormaliz/libnormaliz.h>

#include <exception>

#include "ChildProcess.h"
#include "PeerRunners.h"

PeerResult RunNormaliz(const PeerMatrix& rows, bool hyperplanes, int threads, bool keepVectors,
                       double timeLimitSeconds) {
  return RunInChild(
      [&] {
        using namespace libnormaliz;
        PeerResult result;
        if (threads > 0) set_thread_limit(threads);
        try {
          const double wall0 = WallSeconds(), cpu0 = ProcessCpuSeconds();
          // Building the cone is part of the price: Normaliz checks and transforms its input there.
          Cone<mpz_class> cone(hyperplanes ? Type::inequalities : Type::cone, rows);
          cone.compute(ConeProperty::ExtremeRays, ConeProperty::SupportHyperplanes);
          const auto& rays = cone.getExtremeRays();
          const auto& facets = cone.getSupportHyperplanes();
          result.seconds = WallSeconds() - wall0;
          result.cpuSeconds = ProcessCpuSeconds() - cpu0;
          result.extremeRays = static_cast<long>(rays.size());
          result.facets = static_cast<long>(facets.size());
          if (cone.getDimMaximalSubspace() != 0) {
            result.error = "Normaliz found a lineality space";
            return result;
          }
          if (keepVectors) {
            result.rayVectors = rays;
            result.facetVectors = facets;
          }
          result.ok = true;
        } catch (const std::exception& e) {
          result.error = e.what();
        }
        return result;
      },
      timeLimitSeconds);
}

int NormalizDefaultThreads() {
  const PeerResult r = RunInChild(
      [] {
        PeerResult r;
        // A parallel region reports the team libnormaliz's loops get.
        int team = 0;
#pragma omp parallel
        {
#pragma omp single
          team = omp_get_num_threads();
        }
        r.ok = true;
        r.facets = team;
        r.extremeRays = libnormaliz::thread_limit;
        return r;
      },
      10);
  return r.ok ? static_cast<int>(r.facets) : -1;
}
