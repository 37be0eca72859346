// Plain data shared by the application's window-free logic: the kinds of
// input, the texts of the input editors, and the result of a computation as
// the window holds it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ConeEngine.h"

// inputKind: what ConstraintsEditor1 (or the Dirichlet fields) hold.
enum InputKind : int32_t { kHyperplanes = 0, kDirichlet = 1, kRays = 2 };

// The input editors of the main window, by role.
enum class Editor { Constraints, GenMatrix, QForm, PointQ, WordLength, Conj };

// The texts of the input editors. Line breaks may be "\n" or "\r\n": every
// reader accepts both.
struct InputTexts {
  std::string constraints;  // ConstraintsEditor1: 1-forms or rays
  std::string genMatrix;    // GenMatrixEditor
  std::string qForm;        // QFormEdit
  std::string pointQ;       // PointQEdit
  std::string wrdLen;       // wrdLenEdit
  std::string conj;         // ConjEdit
  std::string& operator[](Editor e);
  const std::string& operator[](Editor e) const;
  bool operator==(const InputTexts&) const = default;
};

// Writes a message to the status bar, sounding the beep first when asked.
using Informer = std::function<void(const std::string& message, bool beep)>;

// The result of the last computation of one dimension as the window holds it:
// the element lists are the engine's own (shared, valid until that engine's
// next computation; for ray input facets are the engine's rays and rays its
// facets), the bases and row flags are copies.
template <std::size_t N>
struct ConeResult {
  ElementArray<N>* facets = nullptr;
  ElementArray<N>* rays = nullptr;
  BigMatrix<N> constraintBasis;
  BigMatrix<N> linearityBasis;
  std::array<bool, N> rowUsed{};
  std::array<bool, N> rowSkeleton{};
};

// Edges of a drawable R^4 result: each as its two rays and as its two facets.
struct EdgeData {
  int32_t edgesHigh = -1;
  PairArray edgeVertices;  // entries 0..edgesHigh are valid
  PairArray edgeFacets;    // one entry per edge after a successful ComputeEdgesI, else empty
};

extern const char* const kCrLf;
