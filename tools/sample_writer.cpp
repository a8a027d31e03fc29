#include "tools/sample_writer.h"

namespace du::sample {

std::string WriteSampleDossier(const SampleOptions& options) {
  return options.out + "/S-VRN." + options.code + "/";
}

}  // namespace du::sample
