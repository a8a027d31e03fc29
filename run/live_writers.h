// Other programs kept from writing a dossier's files while a run reads and replaces them: the
// accounting application left open, or a file server's process serving a workstation. A
// record written to a file after the run read it, or written to a file the run replaced,
// would be lost without a word.
//
// Before its first change, the run takes a lease on every data file of the dossier (its
// header included) through a file of its own, held until the run ends: a file that another
// program has open for writing cannot be leased, and the run refuses to start, naming the file
// and, where the system tells, the program. A program that opens a leased file for writing
// later waits (at most the system's lease-break time) while the run goes on; the run looks
// before it writes its commit journal, and ends then with the dossier unchanged, which lets
// the program go on. Where the system grants no lease (a user who owns neither the files nor
// the right to leases, a file system without them), the run looks for programs that have a
// file open for writing instead, and tells that nothing kept others away.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversions/dossier.h"
#include "records/file_system.h"
#include "run/folder_findings.h"

namespace du {

class WritersKeptAway {
 public:
  // Takes the leases on the data files of the dossier (`dossier.fs`, `code` and `folder`),
  // the header through `header`, the file the run holds it by (none when the run itself just
  // created the header, which nobody else has yet). Throws DossierError, with nothing changed
  // and nothing held, when another program has one open for writing.
  WritersKeptAway(Dossier& dossier, File* header);
  WritersKeptAway(const WritersKeptAway&) = delete;
  WritersKeptAway& operator=(const WritersKeptAway&) = delete;

  // Throws DossierError when another program changed the dossier's files since the leases
  // were taken: asked to open one for writing, put another file under its name, or wrote a
  // data file the folder did not hold. Called before the commit journal: the dossier is then
  // unchanged.
  void CheckNoneCame() const;
  // Where a file that is open cannot be renamed over (Windows: the files the run holds there
  // keep other writers out by their sharing rules, but would keep the commit's renames out as
  // well), lets go of every file, just before the commit journal.
  void LetGoWhereRenamesNeedIt();
  // Once the commit has put the new files in place: throws DossierError when a program asked
  // to open one of the files for writing meanwhile. It waits for the file as it was before the
  // update, which the dossier no longer holds: what it writes there is lost, and the run says
  // so rather than end well.
  void CheckNoneCameDuringTheCommit() const;
  // The data files the run holds open, by path, to be read through (read only: they hold its
  // leases); emptied when the run lets go of them.
  const std::map<std::string, File*>& HeldFiles() const { return heldFiles_; }
  // What the outcome tells of them: that the system kept nothing away.
  std::vector<FileNote> Notes() const;

 private:
  struct Held {
    std::string name;           // in the dossier folder
    File* file;                 // the open file that holds its lease
    std::unique_ptr<File> own;  // that file, when the run opened it for its lease
    FileStatus status;          // the file, as it was when its lease was taken
  };
  FileSystem& fs_;
  std::string code_;
  std::string headerName_;  // the header's name in the folder
  std::string folder_;
  bool renamesOverOpenFiles_ = true;
  std::vector<Held> held_;
  std::map<std::string, File*> heldFiles_;
  std::string unavailable_;  // why the system gave no lease, where it gave none
  bool unseenSaid_ = false;  // that other users' programs could not be looked into
};

}  // namespace du
