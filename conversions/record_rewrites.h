// A rewrite of a record file in place, published atomically.
#pragma once

#include "records/catalogue.h"
#include "records/dossier.h"
#include "records/record_copy.h"

namespace du {

// Maps every whole record of the file onto itself and publishes the result over the file; a
// trailing partial record stays as it is, a missing file is created empty. More than 32767
// records end the run before anything is written.
void RewriteInPlace16(Dossier& dossier, const FileStem& file, const RecordMapper& map);

}  // namespace du
