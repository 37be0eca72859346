/*
 * Evaluates linear forms on rays. A form whose coordinates fit in signed 64 bits gets a shortcut
 * that sums its value on a small ray in 128-bit integers. Otherwise the exact big-integer dot
 * product is used. ValueOf reads a search entry's 128-bit value back as a big integer.
 */
#include "ConeEngineInternal.h"

using namespace cone_engine_detail;

// ---------------------------------------------------------------------------
// Machine-integer evaluation

ENGINE_TEMPLATE
bool ENGINE::SmallCoordinates(const Vect& v, std::array<int64_t, N>& small, int& bits) {
  uint64_t all = 0;
  for (std::size_t k = 0; k < N; ++k) {
    mpz_srcptr z = v[k].get_mpz_t();
    const std::size_t limbs = mpz_size(z);
    if (limbs > 1) return false;
    const uint64_t a = limbs ? mpz_getlimbn(z, 0) : 0;
    if (a > static_cast<uint64_t>(INT64_MAX)) return false;
    small[k] = mpz_sgn(z) < 0 ? -static_cast<int64_t>(a) : static_cast<int64_t>(a);
    all |= a;
  }
  // The OR of the magnitudes has the bit length of the largest: for 5 and 9, 0b1101 gives 4 bits,
  // so each coordinate is below 2^bits.
  bits = 64 - std::countl_zero(all);
  return true;
}

ENGINE_TEMPLATE
void ENGINE::PrepareShortcut(const Vect& c, FormShortcut& out) {
  // A bits of -1 makes SmallValue refuse the 128-bit path for this form.
  if (!SmallCoordinates(c, out.small, out.bits)) out.bits = -1;
  // The direction only steers the search.
  out.direction = ScaledDirection<N>(c);
}

ENGINE_TEMPLATE
void ENGINE::ValueOnRay(const Vect& form, const FormShortcut& shortcut, int32_t r, mpz_class& value) {
  Int128 small;
  if (SmallValue(shortcut, r, small))
    SetFromInt128(value.get_mpz_t(), small);
  else
    DotProductBI<N>(form, rays[r].vect, value);
}

ENGINE_TEMPLATE
int ENGINE::EvaluateRay(const Vect& c, int32_t r) {
  ValueOnRay(c, constraintShortcut, r, rayValue[r]);
  return raySign[r] = sgn(rayValue[r]);
}

ENGINE_TEMPLATE
void ENGINE::NextSearchSerial() {
  // At wraparound, stale marks could match the new serial, so marks and facet hits are cleared and
  // counting restarts at 1.
  if (++searchSerial == 0) {
    for (RayPlace& place : rayPlaces) place.mark = 0;
    std::fill(facetHit.begin(), facetHit.end(), 0u);
    searchSerial = 1;
  }
}

ENGINE_TEMPLATE
const mpz_class& ENGINE::ValueOf(int32_t r, mpz_class& scratch) {
  const Reached* entry = ReachedEntry(r);
  if (!entry || !entry->small) return rayValue[r];
  SetFromInt128(scratch.get_mpz_t(), entry->value);
  return scratch;
}

template class ConeEngine<3, EdgeFacetUpdate::AppendNewRay>;
template class ConeEngine<3, EdgeFacetUpdate::ReplaceCutRay>;
template class ConeEngine<4, EdgeFacetUpdate::ReplaceCutRay>;
