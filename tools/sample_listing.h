// A listing of a dossier folder for people: each file with its size and, for the files of the
// catalogue, its record count; then the data version the header holds.
#pragma once

#include <ostream>
#include <string>

namespace du::sample {

void ListDossier(const std::string& folder, std::ostream& out);

}  // namespace du::sample
