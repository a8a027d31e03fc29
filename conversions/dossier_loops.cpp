#include "conversions/dossier_loops.h"

#include <array>

#include "conversions/text_helpers.h"
#include "conversions/data_files.h"

namespace du {
namespace {

constexpr int kExerciseCount = 99;

}  // namespace

void ForEachExercise(StagedDossier& dossier, AbsentExercise onAbsent, const std::function<void(const StepScope&)>& convert) {
  // The 99 records in one read (the conversions never write the exercise file); records
  // past the end of the file read as zero bytes.
  std::array<Byte, kExerciseCount * ExerciseRecord::kLength> records{};
  OpenDataFile(dossier, DataFile::kExercises).Raw().ReadAt(0, records);
  for (int n = 1; n <= kExerciseCount; ++n) {
    const auto record = ConstByteSpan(records).subspan(static_cast<std::size_t>(n - 1) * ExerciseRecord::kLength,
                                                       ExerciseRecord::kLength);
    if (!IsExercisePresent(record)) {
      if (onAbsent == AbsentExercise::kStop) return;
      continue;
    }
    convert(StepScope::OfExercise(n, record));
  }
}

void ForEachTradeDossier(StagedDossier& dossier, const std::function<void(const StepScope&)>& convert) {
  RecordFile tradeDossiers = OpenDataFile(dossier, DataFile::kTradeDossiers);
  const std::int16_t count = tradeDossiers.Count16();
  TradeDossierBytes record{};
  for (std::int64_t i = 1; i <= count; ++i) {
    tradeDossiers.Read(i, record);
    convert(StepScope::OfTradeDossier(record));
  }
}

}  // namespace du
