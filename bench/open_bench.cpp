// Opening a base: read and inflate its body, split it into items and make the reading
// order, against a bare zlib uncompress of the same compressed bytes into a buffer that is
// already allocated. The goal is to stay within 1.5 times the bare inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <map>
#include <memory>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/random.h"
#include "bases/record.h"
#include "support.h"

namespace pestrel::bench {
namespace {

struct TOpenFixture {
  std::unique_ptr<testing::TTempDir> Folder;
  TCatalogue Catalogue;
  std::string Compressed;
  size_t BodySize = 0;
  size_t Items = 0;
};

// A base file beside a bare program, discovered the way the reader discovers it.
const TOpenFixture& Fixture(size_t items, size_t item_bytes) {
  static std::map<std::pair<size_t, size_t>, TOpenFixture> fixtures;
  auto it = fixtures.find({items, item_bytes});
  if (it != fixtures.end()) return it->second;
  TOpenFixture fixture;
  fixture.Folder = std::make_unique<testing::TTempDir>("open");
  const std::string body = JoinBody(MakeItems(items, item_bytes, 23));
  fixture.Compressed = Compress(body);
  fixture.BodySize = body.size();
  fixture.Items = items;
  testing::WriteFile(
      *fixture.Folder / "jokes.psl",
      ComposeRecord(MakeHeader("jokes", "Jokes", "", items), fixture.Compressed, body.size()));
  const std::string program = *fixture.Folder / "pestrel";
  CopyOwnProgram(program);
  FindBases(program, fixture.Catalogue);
  return fixtures.emplace(std::make_pair(items, item_bytes), std::move(fixture)).first->second;
}

void BM_OpenBase(benchmark::State& state) {
  const auto items = static_cast<size_t>(state.range(0));
  const auto item_bytes = static_cast<size_t>(state.range(1));
  const TOpenFixture& fixture = Fixture(items, item_bytes);
  TItemList check;
  if (fixture.Catalogue.Bases.size() != 1 || !LoadBaseItems(fixture.Catalogue, 0, check) ||
      check.size() != items) {
    state.SkipWithError("the fixture base does not open as built");
    return;
  }
  TRandom random(2009);
  std::string inflated(fixture.BodySize, '\0');
  RunPaired(
      state,
      [&] {
        TItemList lines;
        LoadBaseItems(fixture.Catalogue, 0, lines);
        std::vector<int32_t> order =
            MakeOrder(static_cast<int32_t>(lines.size()),
                      HeaderValue(fixture.Catalogue, 0, "options"), random);
        benchmark::DoNotOptimize(lines.begin());
        benchmark::DoNotOptimize(order.data());
      },
      [&] {
        uLongf size = static_cast<uLongf>(inflated.size());
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                   reinterpret_cast<const Bytef*>(fixture.Compressed.data()),
                   static_cast<uLong>(fixture.Compressed.size()));
        benchmark::DoNotOptimize(inflated.data());
      });
  state.counters["body_KB"] = static_cast<double>(fixture.BodySize) / 1024.0;
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.BodySize));
}

// About the size of the largest base carried in the program file (57 KB, a few hundred
// jokes), and a large collection of 20 000 items, about 2 MB.
BENCHMARK(BM_OpenBase)
    ->Args({300, 188})
    ->Args({20000, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
