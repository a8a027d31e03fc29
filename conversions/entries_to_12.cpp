#include "conversions/families.h"

namespace du {

// Not converted yet: this family's files are left as they are.
void ConvertEntriesTo12(Dossier& /*dossier*/) {}

}  // namespace du
