// libFuzzer target for the one file the update reads that it did not write as records: the
// commit journal an interrupted run leaves. Any bytes must decode to a journal or to nothing,
// never crash; and since the journal ends with its own checksum, the input is also tried as a
// journal body with a correct checksum appended, so that the fuzzer reaches the parser.
//   make test-fuzz, or: build-fuzz/commit-journal-fuzz -max_len=8192 fuzz/corpus/commit-journal-fuzz
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/sha256.h"
#include "run/commit_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  du::DecodeCommitJournal(body);
  const std::string journal = std::string(body) + "sha256 " + du::ToHex(du::Sha256Of(body)) + "\n";
  if (const auto decoded = du::DecodeCommitJournal(journal)) {
    // What was read writes back to a journal that reads the same.
    if (du::DecodeCommitJournal(du::EncodeCommitJournal(*decoded)) != decoded) __builtin_trap();
    for (const du::CommitOperation& operation : decoded->operations) {
      if (operation.name.empty() || operation.name.find('/') != std::string::npos) __builtin_trap();
    }
  }
  return 0;
}
