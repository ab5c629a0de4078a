// The parser's comparison of parameter lists; its steps are inline in the header.
#include "doorlib/ansiparser.h"

#include <algorithm>

bool CsiParameters::operator==(const CsiParameters& other) const {
  return count_ == other.count_ && std::equal(values_.begin(), values_.begin() + count_, other.values_.begin());
}
