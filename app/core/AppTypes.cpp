/*
 * Maps each editor role to its text field; the const lookup reuses this one.
 */
#include "AppTypes.h"

const char* const kCrLf = "\r\n";

std::string& InputTexts::operator[](Editor e) {
  switch (e) {
    case Editor::Constraints: return constraints;
    case Editor::GenMatrix: return genMatrix;
    case Editor::QForm: return qForm;
    case Editor::PointQ: return pointQ;
    case Editor::WordLength: return wrdLen;
    case Editor::Conj: return conj;
  }
  // Only a value outside the enumerators gets here, and it gets the constraints text.
  return constraints;
}

const std::string& InputTexts::operator[](Editor e) const { return const_cast<InputTexts&>(*this)[e]; }
