// The journals, the general accounts and every file that the update only widens, each under
// the stem a dossier of the sample's version holds.
#pragma once

#include "tools/sample_context.h"

namespace du::sample {

void WriteResizedFiles(SampleContext& sample);

}  // namespace du::sample
