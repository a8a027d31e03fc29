// Runs independent pieces of work on a few threads, and hands the first failure back to the
// caller once every thread has stopped.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace du {

// Calls work(0) ... work(count - 1), each once, on at most `threads` threads (the calling
// one among them), in the order of their numbers. After a piece throws, or once `stop` (when
// given) says so, no further piece starts: those under way end as they would have. The first
// exception is rethrown here once all threads have ended. Returns how many pieces started:
// pieces 0 to that number less one, each of them to its end.
inline std::size_t RunInParallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work,
                                 const std::function<bool()>& stop = {}) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> started{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto worker = [&] {
    for (;;) {
      if (failed || (stop && stop())) return;
      const std::size_t i = next++;
      if (i >= count) return;
      ++started;
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t extra = std::min<std::size_t>(threads, count) > 1 ? std::min<std::size_t>(threads, count) - 1 : 0;
  for (std::size_t t = 0; t < extra; ++t) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no thread to spare: fewer threads do the same work
    }
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return started;
}

}  // namespace du
