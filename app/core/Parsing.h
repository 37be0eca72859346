// Reading the input editors into exact integers: the forgiving tuple reader
// shared by every editor, the lists of 1-forms or rays, the generating
// matrices and the other fields of a Dirichlet polyhedron.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppTypes.h"
#include "EngineHost.h"
#include "Utilities.h"

// Reads one vector of at most N integers of any size from text, starting
// after the first p characters; p advances past every character examined.
// count := the number of components stored; components beyond count keep
// their previous values, so the vector is complete only when count = N.
// Components are separated by blanks, commas or semicolons; before the first
// digit or minus sign anything is passed over, after it any other character
// ends the vector. NUL, tab, line feed, carriage return, escape, "+" and "\"
// (in R^4 every control character, "+" and "\") are dropped wherever they
// stand, even between two digits: a line break is no separator.
template <std::size_t N>
void ReadVect(const std::string& text, int64_t& p, BigVect<N>& v, int32_t& count);

inline constexpr auto& ReadVect02 = ReadVect<3>;
inline constexpr auto& ReadVect03 = ReadVect<4>;

// Reads complete vectors into constraints[0..constraintsHigh] up to the end
// of the text or to an incomplete vector that ends it (only blanks and line
// breaks after it). An incomplete vector with more text after it refuses the
// whole text: false, constraintsHigh = -1, and inform names its line. The
// list only grows: entries after constraintsHigh are spare. An empty text
// raises EngineError("Failed reading initial data"); a text without a
// complete vector says so through inform and gives false.
template <std::size_t N>
bool ReadHyperplanes(const std::string& text, std::vector<BigVect<N>>& constraints, int32_t& constraintsHigh,
                     const Informer& inform);

// Reads the generating matrices genMatrices[0..genHigh]: every N complete
// vectors make one matrix, so blocks {{..},{..},{..}} and a plain list of
// vectors read alike; a last matrix with missing rows is dropped. A lone
// number right before the opening bracket of a matrix ("#2" on the line
// above it) is a label and passed over; any other incomplete vector with
// text after it refuses the whole text, naming its matrix, row and line.
// False, with a message, also when the text is too short to hold a matrix
// or no matrix is complete.
template <std::size_t N>
bool ReadGenMatrices(const std::string& text, std::vector<BigMatrix<N>>& genMatrices, int32_t& genHigh,
                     const Informer& inform);

// The parsed fields of a Dirichlet polyhedron.
template <std::size_t N>
struct DirichletInput {
  std::vector<BigMatrix<N>> genMatrices;
  int32_t genHigh = -1;
  int32_t wordLength = 2;                 // 1..10
  BigMatrix<N> quadForm;                  // rows as typed; symmetry is not checked
  BigVect<N> basePoint;                   // zero is accepted
  BigMatrix<N> conjMatrix, conjAdjugate;  // T and adj(T) = det(T) T^-1
  mpz_class conjDet;
  bool useConjugation = false;  // T was read, is not the identity and is invertible
};

// Reads the Dirichlet fields from texts (genMatrix, wrdLen, qForm, pointQ,
// conj). A word length out of 1..10 is corrected, with a message, and
// texts.wrdLen shows the corrected value; an unreadable or singular
// conjugating matrix is announced and not used. Once the generators and the
// base point are read, texts.conj is emptied whenever no conjugation will be
// applied (also for the identity). An incomplete quadratic form raises
// EngineError("Could not read quadratic form"). Result: the input may be
// computed.
template <std::size_t N>
bool ReadDataDirichlet(InputTexts& texts, DirichletInput<N>& input, const Informer& inform);

extern template void ReadVect<3>(const std::string&, int64_t&, BigVect<3>&, int32_t&);
extern template void ReadVect<4>(const std::string&, int64_t&, BigVect<4>&, int32_t&);
extern template bool ReadHyperplanes<3>(const std::string&, std::vector<BigVect<3>>&, int32_t&, const Informer&);
extern template bool ReadHyperplanes<4>(const std::string&, std::vector<BigVect<4>>&, int32_t&, const Informer&);
extern template bool ReadGenMatrices<3>(const std::string&, std::vector<BigMatrix<3>>&, int32_t&, const Informer&);
extern template bool ReadGenMatrices<4>(const std::string&, std::vector<BigMatrix<4>>&, int32_t&, const Informer&);
extern template bool ReadDataDirichlet<3>(InputTexts&, DirichletInput<3>&, const Informer&);
extern template bool ReadDataDirichlet<4>(InputTexts&, DirichletInput<4>&, const Informer&);
