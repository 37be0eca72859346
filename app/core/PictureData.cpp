/*
 * Turns an exact R^4 cone result into the floating-point data of the 3-D picture and keeps it
 * current as the frame, scales and speed change. MakeFromResult runs the steps in the order they
 * depend on each other: the normalised cut form feeds the frame mRot, the rays stored as doubles
 * feed the vertices, and the scale matrices feed ApplySpaceMatrix. Later, a scale change needs
 * SetScaleMatrix and a new speed needs BuildElemRot before the next ApplySpaceMatrix.
 * ApplySpaceMatrix leaves the vertices untouched when it fails.
 */
#include "PictureData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "AnsweringSteps.h"

Vector03 ToDoublesScaled(const BigVect<4>& v) {
  // Below 2^500 a coordinate and its square are ordinary doubles.
  constexpr long kLargestExponent = 500;
  std::array<double, 4> mantissa{};
  std::array<long, 4> exponent{};
  long largest = LONG_MIN;
  for (std::size_t k = 0; k < 4; ++k) {
    if (sgn(v[k]) == 0) continue;
    // mpz_get_d_2exp gives each nonzero coordinate as a mantissa in [0.5, 1) and a power of two;
    // zero coordinates keep mantissa 0 and stay 0 after ldexp.
    mantissa[k] = mpz_get_d_2exp(&exponent[k], v[k].get_mpz_t());
    largest = std::max(largest, exponent[k]);
  }
  // Example: (2^600, 3, 0, 0) gives exponents 601 and 2, shift 601, and the result (0.5, 0.75 ·
  // 2^-599, 0, 0); when all coordinates are zero, largest stays LONG_MIN and nothing is shifted.
  const long shift = largest > kLargestExponent ? largest : 0;
  Vector03 out;
  for (std::size_t k = 0; k < 4; ++k) out[k] = std::ldexp(mantissa[k], static_cast<int>(exponent[k] - shift));
  return out;
}

// Gives scaleMatrix, invScaleMatrix and elemRot their values for the default scales and speed
// before any result is drawn.
PictureData::PictureData() {
  SetScaleMatrix();
  BuildElemRot();
}

bool PictureData::MakeFromResult(const BigVect<4>& exactCutForm, const Element03Array& rays03,
                                 const Element03Array& facets03, uint64_t seed) {
  // SetCutForm must precede MRotFromCutForm, and rayList and the scale matrices must be filled
  // before ApplySpaceMatrix reads them; the same seed gives the same colours.
  SetCutForm(exactCutForm);
  StoreExtremeRaysAsDouble(rays03);
  StoreTrianglesData(facets03, seed);
  SetScaleMatrix();
  BuildElemRot();
  MRotFromCutForm();
  return ApplySpaceMatrix(facets03);
}

void PictureData::SetCutForm(const BigVect<4>& exact) {
  cutForm = ToDoublesScaled(exact);
  const double s = DotProduct03(cutForm, cutForm);
  // The threshold is on the squared length: a form shorter than 1e-8 is kept unnormalised.
  if (s > 1e-16)
    for (double& c : cutForm) c *= 1.0 / std::sqrt(s);
}

void PictureData::MRotFromCutForm() {
  const double a = cutForm[0], b = cutForm[1], c = cutForm[2], d = cutForm[3];
  // For a unit (a, b, c, d) the four rows are pairwise orthogonal and each has length a² + b² + c²
  // + d² = 1, so rows 1..3 span the complement of row 0 and p0 = f · r.
  mRot = Matrix4{{{a, b, c, d}, {-b, a, d, -c}, {-c, -d, a, b}, {-d, c, -b, a}}};
}

void PictureData::SetScaleMatrix() {
  // Matrix4{} is all zeros, so only the diagonal (1, sx, sy, sz) is set; entry [0][0] = 1 keeps
  // coordinate 0 of a picture point at 1.
  scaleMatrix = Matrix4{};
  scaleMatrix[0][0] = 1.0;
  for (int i = 1; i <= 3; ++i) scaleMatrix[i][i] = scale[static_cast<std::size_t>(i - 1)];
  invScaleMatrix = IdentityMatrix4();
  for (int i = 1; i <= 3; ++i) invScaleMatrix[i][i] = 1.0 / scaleMatrix[i][i];
}

void PictureData::BuildElemRot() {
  // With the default speed 0.1 the step is 0.002 radians; minus and plus turn the same (0, i)
  // plane in opposite directions and are each other's transpose, so a Tag i step is undone by Tag
  // i + 3.
  const double t = speed * 0.02, c = std::cos(t), s = std::sin(t);
  for (int i = 1; i <= 3; ++i) {
    Matrix4& minus = elemRot[static_cast<std::size_t>(i - 1)];
    Matrix4& plus = elemRot[static_cast<std::size_t>(i + 2)];
    minus = plus = IdentityMatrix4();
    minus[0][0] = plus[0][0] = c;
    minus[i][i] = plus[i][i] = c;
    minus[0][i] = -s;
    minus[i][0] = s;
    plus[0][i] = s;
    plus[i][0] = -s;
  }
}

void PictureData::StoreExtremeRaysAsDouble(const Element03Array& rays03) {
  vertList.high = -1;
  if (rays03.high < 0) return;
  rayList.SetHigh(rays03.high);
  vertList.SetHigh(rays03.high);
  for (int32_t i = 0; i <= rays03.high; ++i) {
    AnswerNowAndThen();
    rayList[i] = ToDoublesScaled(rays03[i].vect);
    vertList[i] = rayList[i];
  }
}

void PictureData::StoreTrianglesData(const Element03Array& facets03, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<uint32_t> percent(0, 99);
  facetRList.SetHigh(facets03.high);
  triangleList.high = -1;
  for (int32_t f = 0; f <= facets03.high; ++f) {
    AnswerNowAndThen();
    const Element03& facet = facets03[f];
    const int32_t n = facet.incHigh();
    // incHigh is the last index, so n < 2 means fewer than three rays.
    if (n < 2) continue;  // no polygon, also when its cycle failed
    const VectInt& r = facet.incList;
    // A facet that is not extreme gets -(f + 2), so facet 0 becomes -2 and no such code equals a
    // facet index or -1.
    const int32_t number = facet.isExtreme ? f : -(f + 2);
    triangleList.Append({number, {r[0], r[1], r[2]}});
    // A polygon r0..rn becomes n − 1 triangles sharing r0; four rays give (r0, r1, r2) and (r0,
    // r2, r3).
    for (int32_t k = 3; k <= n; ++k) triangleList.Append({number, {r[0], r[k - 1], r[k]}});
    const uint32_t r1 = percent(random), r2 = percent(random), r3 = percent(random);
    // Three draws of 0..99 per drawn facet put every channel in 24..123 under an opaque alpha
    // byte; skipped facets draw nothing and keep their previous colour.
    facetRList[f].color = 0xFF000000u + (24 + r3) * 65536 + (24 + r2) * 256 + (24 + r1);
  }
}

bool PictureData::ApplySpaceMatrix(const Element03Array& facets03) {
  // Into scratch first: a ray that misses the hyperplane leaves the picture whole.
  const int32_t high = std::min(vertList.high, rayList.high);
  // The scratch buffer only grows, so repeated turns reuse it.
  if (scratchVerts_.size() < static_cast<std::size_t>(high + 1)) scratchVerts_.resize(static_cast<std::size_t>(high + 1));
  for (int32_t i = 0; i <= high; ++i) {
    const Vector03 p = MultiplyMatrixVector4(mRot, rayList[i]);
    // A NaN also fails this test.
    if (!(p[0] > 0.0)) return false;
    scratchVerts_[static_cast<std::size_t>(i)] =
        MultiplyMatrixVector4(scaleMatrix, Vector03{1.0, p[1] / p[0], p[2] / p[0], p[3] / p[0]});
  }
  std::copy_n(scratchVerts_.begin(), high + 1, vertList.items.begin());

  for (int32_t j = 0; j <= std::min(facetRList.high, facets03.high); ++j) {
    AnswerNowAndThen();
    const Element03& facet = facets03[j];
    if (facet.incHigh() < 0) continue;
    FacetR& out = facetRList[j];
    // the 1-form in picture coordinates: the same frame, the inverse scales
    const Vector03 g =
        MultiplyMatrixVector4(invScaleMatrix, MultiplyMatrixVector4(mRot, ToDoublesScaled(facet.vect)));
    const double len = std::sqrt(g[1] * g[1] + g[2] * g[2] + g[3] * g[3]);
    if (len > 1e-12)
      out.normal = {-g[1] / len, -g[2] / len, -g[3] / len};  // forms are non-negative inside
    else
      out.normal[0] = 3.0;  // no unit normal has it
    Vector3 sum{};
    int32_t count = 0;
    for (int32_t r : facet.incList) {
      // Out-of-range ray numbers are skipped and not counted, so a facet with no valid ray keeps
      // the centroid (0, 0, 0).
      if (r < 0 || r > vertList.high) continue;
      const Vector03& v = vertList[r];
      for (int l = 1; l <= 3; ++l) sum[static_cast<std::size_t>(l - 1)] += v[l] / v[0];
      ++count;
    }
    if (count > 0)
      for (double& c : sum) c /= count;
    out.centroid = sum;
  }
  return true;
}
