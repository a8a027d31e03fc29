// libFuzzer target for the manifest of a backup folder, which the restore reads from a folder
// that anyone who can write there may have changed. Any text must read as a manifest or be
// refused with a DossierError; and a manifest that reads writes back to a text that reads the
// same.
//   make test-fuzz, or: build-fuzz/backup-manifest-fuzz -max_len=8192 fuzz/corpus/backup-manifest-fuzz
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "run/backup_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  du::BackupManifest manifest;
  try {
    manifest = du::ParseManifest(text, "dossier-update-manifest.txt");
  } catch (const du::DossierError&) {
    return 0;
  }
  const std::string written = du::ManifestText(manifest);
  try {
    if (du::ParseManifest(written, "dossier-update-manifest.txt") == manifest) return 0;
    std::fprintf(stderr, "backup-manifest-fuzz: the manifest written back reads otherwise:\n%s", written.c_str());
  } catch (const du::DossierError& error) {
    std::fprintf(stderr, "backup-manifest-fuzz: the manifest written back is refused: %s\n%s", error.what(), written.c_str());
  }
  __builtin_trap();
}
