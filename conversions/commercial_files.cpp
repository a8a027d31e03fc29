#include "conversions/families.h"

namespace du {

// Not converted yet: this family's files are left as they are.
void ConvertCommercialFiles(Dossier& /*dossier*/) {}

}  // namespace du
