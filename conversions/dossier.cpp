/*
 * Strips the dossier folder from a path; other paths come back unchanged.
 */
#include "conversions/dossier.h"

namespace du {

std::string NameInFolder(const DossierIdentity& dossier, const std::string& path) {
  return path.starts_with(dossier.folder) ? path.substr(dossier.folder.size()) : path;
}

}  // namespace du
