/*
 * Runs the check of a dossier once, in the constructor, and keeps the report it returns. The
 * queries then filter that report by entry name. They hand out pointers into it, so a
 * CheckedFolder has to outlive what its queries return. A refusal that names no file is matched
 * through QuotesEntry, which searches its message for the entry.
 */
#include "tools/inspect_checked_folder.h"

#include "records/progress.h"

namespace du::inspect {
namespace {

// A byte that goes on a file name of the dossier: a letter, a digit, ".", "_", "-", or a byte
// of a character beyond ASCII.
bool NameByte(char c) {
  // A plain char can be signed; without the cast, bytes from 0x80 up would compare as negative and
  // fail the first test.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         c == '.' || c == '_' || c == '-';
}

}  // namespace

bool QuotesEntry(std::string_view message, std::string_view folder, std::string_view name) {
  if (name.empty()) return false;
  // One hit is not enough to decide: when looking for "A1" in "A12 A1", the first hit is followed
  // by "2" and skipped, and the second, after a space, counts.
  for (std::size_t at = message.find(name); at != std::string_view::npos; at = message.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if (end < message.size() && NameByte(message[end])) continue;
    const bool asPath = at >= folder.size() && message.substr(at - folder.size(), folder.size()) == folder;
    const bool alone = at == 0 || message[at - 1] == '\'' || message[at - 1] == '"' || message[at - 1] == ' ';
    if (asPath || alone) return true;
  }
  return false;
}

CheckedFolder::CheckedFolder(FileSystem& fs, const std::string& folder, const std::string& code) {
  SilentProgress quiet;
  Dossier dossier(fs, quiet);
  dossier.code = code;
  dossier.folder = folder;
  report_ = CheckDossier(dossier);
}

std::vector<const CheckNote*> CheckedFolder::BlockersOf(std::string_view name) const {
  std::vector<const CheckNote*> found;
  for (const CheckNote& blocker : report_.blockers) {
    if (blocker.file == name || (blocker.file.empty() && QuotesEntry(blocker.message, report_.folder, name))) {
      found.push_back(&blocker);
    }
  }
  return found;
}

const CheckNote* CheckedFolder::WarningOf(std::string_view name, Concern concern) const {
  for (const CheckNote& warning : report_.warnings) {
    if (warning.file == name && warning.concern == concern) return &warning;
  }
  return nullptr;
}

std::vector<const CheckNote*> CheckedFolder::WarningsOf(std::string_view name) const {
  std::vector<const CheckNote*> found;
  for (const CheckNote& warning : report_.warnings) {
    if (warning.file == name) found.push_back(&warning);
  }
  return found;
}

}  // namespace du::inspect
