// Quick-check matching cost: SetAllNumbers(-1), one FindUnmatchedByUID per id
// the server lists, DeleteUnmatched. The time per id should stay flat as the
// mailbox grows (linear overall).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/MailItem.h"

namespace {

// Front-to-back search per id, for comparison: what matching costs without the index.
TMailItem* NaiveFind(TMailItems& mail, const std::string& uid) {
  for (int i = 0; i < mail.Count(); ++i)
    if (mail.Items(i).MsgNum == -1 && mail.Items(i).UID == uid) return &mail.Items(i);
  return nullptr;
}

template <bool Indexed>
void QuickCheckMatching(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMailItems mail;
  std::vector<std::string> listing;
  listing.reserve(n);
  for (int i = 0; i < n; ++i) {
    mail.Add().UID = "UID-" + std::to_string(i) + "-0123456789abcdef";
    // The server lists the same messages, the oldest tenth gone and as many new.
    if (i >= n / 10) listing.push_back(mail.Items(i).UID);
  }
  for (int i = 0; i < n / 10; ++i) listing.push_back("NEW-" + std::to_string(i));

  for (auto _ : state) {
    state.PauseTiming();
    auto roundPtr = std::make_unique<TMailItems>();
    TMailItems& round = *roundPtr;
    for (int i = 0; i < n; ++i) round.Add().UID = mail.Items(i).UID;
    state.ResumeTiming();

    round.SetAllNumbers(-1);
    round.SetAllNew(false);
    int number = 1;
    for (const std::string& uid : listing) {
      TMailItem* m = Indexed ? round.FindUnmatchedByUID(uid) : NaiveFind(round, uid);
      if (m) m->MsgNum = number;
      ++number;
    }
    round.DeleteUnmatched();
    benchmark::DoNotOptimize(round.Count());
    state.PauseTiming();
    roundPtr.reset();  // freeing the items is not part of matching
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(listing.size()));
  state.SetComplexityN(n);
}

void BM_QuickCheckMatching(benchmark::State& state) { QuickCheckMatching<true>(state); }
void BM_QuickCheckMatchingNaive(benchmark::State& state) { QuickCheckMatching<false>(state); }

}  // namespace

BENCHMARK(BM_QuickCheckMatchingNaive)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheckMatching)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
