/*
 * Turns a batch's JSON report into the list of dossier and backup folders that a restore can work
 * through. The file is opened once, and its owner, length and text are all taken from that handle
 * before the parser sees the text. Each entry then passes through the helpers above the main
 * function, which fetch its strings and compare folder names with its code. One bad entry refuses
 * the whole report, so a caller gets a full list or an exception. Failures inside are plain
 * runtime errors, wrapped at the end into a DossierError that names the report.
 */
#include "run/report_backups.h"

#include <filesystem>
#include <stdexcept>

#include "base/errors.h"
#include "base/json_read.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "records/folder_view.h"

namespace du {
namespace {

// Sets isNull on each call that finds the member, so a caller must test it before the next call
// overwrites it. A null where nullable is false falls through to the kind check and is refused as
// no string.
std::string StringMember(const JsonValue& entry, const std::string& name, bool nullable, bool& isNull) {
  const JsonValue* member = entry.Member(name);
  if (member == nullptr) throw std::runtime_error(Substitute(Tr("a dossier's entry has no \"{1}\""), {name}));
  isNull = member->kind == JsonValue::Kind::kNull;
  if (isNull && nullable) return {};
  if (member->kind != JsonValue::Kind::kString) {
    throw std::runtime_error(Substitute(Tr("a dossier's \"{1}\" is no string"), {name}));
  }
  // A name holds no NUL: the system would read a shorter one.
  if (member->text.find('\0') != std::string::npos) {
    throw std::runtime_error(Substitute(Tr("a dossier's \"{1}\" holds a NUL character"), {name}));
  }
  return member->text;
}

// Permission bits as octal digits: "0644".
std::string ModeText(std::uint32_t mode) {
  std::string text = "0";
  // Takes three bits at a time from the top: 0644 gives 6, 4 and 4 after the leading zero. Bits
  // above 0777 are not shown.
  for (int shift = 6; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

// The last part of a folder's path, without its final separator.
std::string LastPart(std::string path) {
  while (!path.empty() && kFolderSeparators.find(path.back()) != std::string_view::npos) path.pop_back();
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<ReportedBackup> BackupsOfReport(FileSystem& fs, const std::string& path) {
  try {
    const std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead);
    // Root restores only from a report that no one else could have written: root's own, not
    // writable by its group or by others (read from the open file).
    if (const std::optional<Ownership> owner = file->Status().ownership; owner && ProcessIsPrivileged()) {
      // 022 masks the write bits of group and others: 0644 leaves 0 and passes, 0664 leaves 020
      // and is refused.
      if (owner->owner != 0 || (owner->mode & 022) != 0) {
        throw std::runtime_error(Substitute(Tr("as root, a report is trusted only when root owns it and no one else may write "
                                               "it; this one belongs to user {1}, with permissions {2}"),
                                            {std::to_string(owner->owner), ModeText(owner->mode)}));
      }
    }
    const std::uint64_t length = file->Length();
    // Checked before the buffer is allocated, so that a huge file costs no memory.
    if (length > kMostReportBytes) throw std::runtime_error(Tr("it is larger than any report"));
    std::string text(static_cast<std::size_t>(length), '\0');
    const std::size_t got = file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(text.data()), text.size()));
    // A file that shrank after its length was taken gives fewer bytes; the unused zero bytes must
    // not reach the parser.
    text.resize(got);
    const JsonValue report = ReadJson(text);
    const JsonValue* dossiers = report.Member("dossiers");
    if (dossiers == nullptr || dossiers->kind != JsonValue::Kind::kArray) {
      throw std::runtime_error(Tr("it holds no list of dossiers (\"dossiers\")"));
    }
    std::vector<ReportedBackup> backups;
    for (const JsonValue& entry : dossiers->items) {
      if (entry.kind != JsonValue::Kind::kObject) throw std::runtime_error(Tr("a dossier's entry is no object"));
      bool isNull = false;
      const std::string outcome = StringMember(entry, "outcome", false, isNull);
      const std::string backup = StringMember(entry, "backup", true, isNull);
      // isNull still speaks of "backup" here, the last member fetched. Entries skipped at this
      // point never have their code or folder checked, but a missing "outcome" or "backup" has
      // already refused the report.
      if (isNull || (outcome != "updated" && outcome != "finished")) continue;
      ReportedBackup reported;
      reported.code = StringMember(entry, "code", false, isNull);
      const std::string given = StringMember(entry, "folder", false, isNull);
      reported.dossierFolder = WithFinalSeparator(given);
      reported.backupFolder = WithFinalSeparator(backup);
      const std::string folderName = "S-VRN." + reported.code;
      // The dash ends the code: for code ABC, "S-VRN.ABC-1" passes and "S-VRN.ABCD-1" does not.
      if (LastPart(reported.dossierFolder) != folderName || !LastPart(reported.backupFolder).starts_with(folderName + "-")) {
        throw std::runtime_error(Substitute(Tr("the entry of the dossier '{1}' names the folder '{2}' and the backup '{3}', "
                                               "which are not that dossier's"),
                                            {reported.code, reported.dossierFolder, reported.backupFolder}));
      }
      // One spelling of each folder: no "." or "..", no doubled separator, one at the end.
      const std::string canonical = WithFinalSeparator(std::filesystem::path(given).lexically_normal().string());
      // Compares the text as given: "/srv/x/../S-VRN.ABC/" normalises to "/srv/S-VRN.ABC/" and is
      // refused. The search for duplicates below relies on this, as it compares plain strings.
      if (given != canonical) {
        throw std::runtime_error(Substitute(Tr("the entry of the dossier '{1}' names its folder '{2}' in another spelling "
                                               "than its own ('{3}')"),
                                            {reported.code, given, canonical}));
      }
      // Where the batch ran is not known here: a folder named relative to it could be
      // another one from here.
      if (!std::filesystem::path(reported.dossierFolder).has_root_directory()) {
        throw std::runtime_error(Substitute(Tr("the entry of the dossier '{1}' names its folder '{2}' relative to where the batch "
                                               "ran: restore that dossier with --restore BACKUPFOLDER"),
                                            {reported.code, reported.dossierFolder}));
      }
      for (const ReportedBackup& earlier : backups) {
        if (earlier.dossierFolder == reported.dossierFolder) {
          throw std::runtime_error(Substitute(Tr("the dossier '{1}' is named twice"), {reported.dossierFolder}));
        }
      }
      // Cuts the folder's name and its one final separator: "/srv/S-VRN.ABC/" has 15 characters,
      // and 15 - 9 - 1 leaves "/srv/". The checks above guarantee that ending, so the subtraction
      // cannot wrap.
      reported.baseFolder = reported.dossierFolder.substr(0, reported.dossierFolder.size() - folderName.size() - 1);
      backups.push_back(std::move(reported));
    }
    return backups;
  } catch (const FileError& error) {
    throw DossierError(Substitute(Tr("cannot read the report '{1}': {2}"), {path, error.what()}), path);
  } catch (const std::runtime_error& error) {
    // A DossierError already carries its own message and goes on unchanged.
    if (dynamic_cast<const DossierError*>(&error) != nullptr) throw;
    throw DossierError(Substitute(Tr("'{1}' is no report of a batch that --all --report wrote: {2}"), {path, error.what()}), path);
  }
}

}  // namespace du
