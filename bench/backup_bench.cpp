// Backups of a 100 MB database: making one copy (online backup, integrity check, rename)
// while nothing else runs, and while another thread keeps saving records; the integrity
// check alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "metadata/registry.h"
#include "quiet_stdout.h"
#include "storage/maintenance.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using bench::QuietStdout;

// One database of about 100 MB for the whole run: a collection of 200,000 records with a
// 400-byte text each.
struct Fixture {
  test::TempDir dir;

  Fixture() {
    QuietStdout quiet;
    ObjectMetadata goods;
    goods.Name = "Товары";
    goods.Type = object_type::kCollection;
    for (const char* name : {"Наименование", "Описание"}) {
      FieldMetadata field;
      field.Name = name;
      field.Type = data_type::kString;
      goods.Fields.push_back(field);
    }
    (void)GlobalRegistry().Register(goods);
    (void)storage::Connect((dir / "vorn.db").string());
    (void)storage::SyncSchema({goods});
    (void)storage::QueryRaw(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO Товары (Наименование, Описание) SELECT 'Товар ' || i, printf('%.400c', 'x') FROM n");
  }
  int64_t Bytes() const { return static_cast<int64_t>(std::filesystem::file_size(dir / "vorn.db")); }
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void BM_Backup100MB(benchmark::State& state) {
  Fixture& fixture = Shared();
  const bool writing = state.range(0) != 0;
  std::atomic<bool> stop = false;
  std::atomic<int64_t> saved = 0;
  std::thread writer;
  QuietStdout quiet;
  if (writing)
    writer = std::thread([&] {
      while (!stop) {
        if (storage::Save("Товары", Record{{"Наименование", "Новый"}, {"Описание", "y"}})) ++saved;
      }
    });
  int64_t bytes = 0;
  for (auto _ : state) {
    auto made = storage::CreateBackup(storage::kBackupManual);
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      break;
    }
    bytes = made->bytes;
    std::filesystem::remove(storage::BackupFolder() / made->name);
  }
  stop = true;
  if (writer.joinable()) writer.join();
  state.counters["database_MB"] = static_cast<double>(fixture.Bytes()) / 1e6;
  state.counters["backup_MB"] = static_cast<double>(bytes) / 1e6;
  if (writing) state.counters["saves_during"] = static_cast<double>(saved);
}
BENCHMARK(BM_Backup100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The check each copy gets before it is named, alone: PRAGMA integrity_check of the database.
void BM_IntegrityCheck100MB(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    auto rows = storage::QueryRaw("PRAGMA integrity_check");
    if (!rows || rows->size() != 1) {
      state.SkipWithError("integrity_check failed");
      break;
    }
  }
}
BENCHMARK(BM_IntegrityCheck100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
