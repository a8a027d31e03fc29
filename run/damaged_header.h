// A header that is missing, or too short to hold the data version, reads as version 0, and
// the update then runs every stage. Where the folder already holds a file that some
// conversion writes (the new file of a resize, of a conversion of the old releases or of the
// release 17.1 update), with at least one whole record of its layout, that header is
// damaged rather than old: every stage from version 0 would convert again what was already
// converted and leave a wrong dossier. The update then refuses to run, before anything
// changes; the check, which runs the same update, reports the refusal as its blocker. So
// does a header whose data version is negative: no release writes one, and every stage would
// run again.
#pragma once

#include <cstdint>
#include <string>

#include "conversions/dossier.h"

namespace du {

// Ends the run, naming the header and one file already converted, when the header of
// `headerLength` bytes (0: none) holds no data version, or holds the data version `version`
// below 0 (which no release writes), and the folder holds such a file. `dossier.fs`, `code`
// and `folder` are read; nothing is changed.
void RefuseDamagedHeader(Dossier& dossier, std::uint64_t headerLength, std::int16_t version);

}  // namespace du
