// Per-record steps of the copies, timed over blocks of records the size the copy engine
// reads at once: the resize of every resize row and every release 17.1 mapping. A plain
// memcpy of the same block is the floor each step is compared with. Bytes per second count
// the old records' bytes. The byte maps and edits of the old releases' families are timed
// with their files, in family_bench.cpp.
#include "bench_registry.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "layouts/resize_rows.h"
#include "conversions/resize_records.h"
#include "records/record_copy.h"
#include "conversions/rule_engine.h"
#include "conversions/tables_171.h"

namespace du {
namespace {

// About the block the copy engine maps between two reads.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Old records of plausible bytes: letters, digits and spaces, with the payment codes of the
// tax receipts spread over every branch of their split.
std::vector<Byte> OldRecords(std::size_t length, std::size_t count) {
  std::mt19937 random(7);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789  ";
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::vector<Byte> bytes(length * count);
  for (Byte& b : bytes) b = static_cast<Byte>(kAlphabet[pick(random)]);
  return bytes;
}

// Maps a block of old records into a block of new records per iteration, as the copy engine
// does: one call of the mapper per record.
template <class Map>
void MapBlocks(benchmark::State& state, std::size_t oldLength, std::size_t newLength, const Map& map) {
  const std::size_t count = kBlockBytes / oldLength;
  const std::vector<Byte> oldBlock = OldRecords(oldLength, count);
  std::vector<Byte> newBlock(newLength * count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      map(ConstByteSpan(oldBlock).subspan(i * oldLength, oldLength),
          ByteSpan(newBlock).subspan(i * newLength, newLength));
    }
    benchmark::DoNotOptimize(newBlock.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count * oldLength));
}

void RegisterMemcpyFloor() {
  benchmark::RegisterBenchmark("memcpy/1MiB", [](benchmark::State& state) {
    const std::vector<Byte> from = OldRecords(1, kBlockBytes);
    std::vector<Byte> to(kBlockBytes);
    for (auto _ : state) {
      std::memcpy(to.data(), from.data(), kBlockBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlockBytes));
  });
}

void RegisterResizeRows() {
  for (const ResizeRow& row : kResizeRows) {
    benchmark::RegisterBenchmark(("ResizeMapper/" + std::string(row.row)).c_str(), [row](benchmark::State& state) {
      const auto oldLength = static_cast<std::size_t>(row.oldLength);
      const auto newLength = static_cast<std::size_t>(row.newLength);
      const RecordMapper map =
          ResizeMapper(oldLength, newLength, static_cast<std::size_t>(row.position), static_cast<Byte>(row.fillCode));
      MapBlocks(state, oldLength, newLength, map);
    });
  }
}

struct NamedTable {
  const char* name;
  const RecordTable& table;
};

void RegisterMappings17() {
  static const NamedTable kTables[] = {
      {"ECR13-ECR17", kEntry13To17},        {"LGN71-LGN17", kEntryLine71To17},
      {"RECOU_70-RECOU_17", kCollection70To17}, {"VERST_70-VERST_17", kPayment70To17},
      {"COTIS_73-COTIS_17", kContribution73To17}, {"RFISC_73-RFISC_17", kTaxReceipt73To17},
      {"ECR_PRG-ECRPR_17", kEntryPrgTo17},
  };
  for (const NamedTable& named : kTables) {
    benchmark::RegisterBenchmark((std::string("RecordTable/") + named.name).c_str(), [&named](benchmark::State& state) {
      const CompiledTable plan(named.table);
      // Through the engine's mapper type, as ConvertRecordFile calls it.
      const RecordMapper map = plan.Mapper();
      MapBlocks(state, plan.OldLength(), plan.NewLength(), map);
    });
  }
}

}  // namespace

void RegisterRecordSteps() {
  RegisterMemcpyFloor();
  RegisterResizeRows();
  RegisterMappings17();
}

}  // namespace du
