// The files that one run wrote and has not flushed since, for a system that cannot flush
// everything a run wrote in one call (Windows flushes one file at a time): the commit's flush
// before its journal goes through this list.
//
// A file is listed after each write returns, not only at its first: a flush in between (of
// this run, or one that an open file took part in for another reason) never leaves later
// writes out of the next flush, and a write that ends while a flush runs is either flushed
// by it or listed again for the next. Each run keeps its own list, so nothing that another
// dossier's run flushes or clears can take anything off it. Safe for threads.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace du {

class UnflushedFiles {
 public:
  // What an open file lets the list do with it.
  class OpenFile {
   public:
    virtual ~OpenFile() = default;
    virtual void Flush() = 0;
  };

  // An open file of the run, flushed through its own handle while it is open.
  void Opened(const std::string& path, OpenFile* file);
  void Closed(const std::string& path, OpenFile* file);
  bool IsOpen(const std::string& path);
  // After each write to `path` returns.
  void Wrote(const std::string& path);
  void Renamed(const std::string& from, const std::string& to);
  void Removed(const std::string& path);
  // Flushes every listed file: an open one through its handle, a closed one through
  // `flushClosed(path)`; a file flushed leaves the list.
  void FlushAll(const std::function<void(const std::string&)>& flushClosed);

 private:
  std::mutex mutex_;
  std::set<std::string> written_;
  std::multimap<std::string, OpenFile*> open_;
};

}  // namespace du
