#include "conversions/dossier_loops.h"

#include <array>

#include "conversions/text_helpers.h"
#include "records/data_files.h"

namespace du {

void ForEachExercise(Dossier& dossier, AbsentExercise onAbsent,
                     const std::function<void(int exercise, ConstByteSpan exerciseRecord)>& convert) {
  RecordFile exercises = OpenDataFile(dossier, DataFile::kExercises);
  std::array<Byte, ExerciseRecord::kLength> record{};
  for (int n = 1; n <= 99; ++n) {
    exercises.Read(n, record);
    if (!IsExercisePresent(record, dossier.dateSeparator)) {
      if (onAbsent == AbsentExercise::kStop) return;
      continue;
    }
    convert(n, record);
  }
}

void ForEachTradeDossier(Dossier& dossier, const std::function<void()>& convert) {
  RecordFile tradeDossiers = OpenDataFile(dossier, DataFile::kTradeDossiers);
  const std::int16_t count = dossier.tradeDossierCount;
  for (std::int16_t i = 1; i <= count; ++i) {
    tradeDossiers.Read(i, dossier.tradeDossier);
    convert();
  }
}

}  // namespace du
