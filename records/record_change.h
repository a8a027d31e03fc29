// One record of a file replaced by new bytes, as an edit of some records gives it.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace du {

struct RecordChange {
  std::int64_t number;  // from 1
  ConstByteSpan bytes;  // the whole record
};

}  // namespace du
