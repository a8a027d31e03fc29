#include "tools/sample_context.h"

namespace du::sample {

// This family's files are not written yet.
void WriteMembershipFiles(SampleContext& /*sample*/) {}

}  // namespace du::sample
