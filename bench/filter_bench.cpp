// Filtering cost: 10,000 messages against a 100,000-entry block list and 50 rules.
// The block list holds 90,000 plain addresses, 9,900 "*@domain" entries and 100
// other patterns; the allow list 1,000 plain addresses and 100 domains. Every sender
// is known (half allowed, half blocked), so no mail is archived or sent.
// BM_FilterMessages runs FilterMessage for every message; BM_ListLookups* compare
// the block-list look-ups of the same messages through the indexes and through the
// linear scan that tries every entry with WildcardMatch.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../tests/support/RecordingUI.h"
#include "filter/FilterEngine.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/Lists.h"

namespace {
constexpr int kMessages = 10000;

struct TBenchData {
  TAddressList Block;
  TAddressList Allow;
  std::vector<TCurrentMessage> Messages;
  std::vector<TRuleItem> Rules;
};

const TBenchData& Data() {
  static TBenchData d = [] {
    TBenchData d;
    std::mt19937 rng(42);
    std::vector<std::string> block;
    for (int i = 0; i < 90000; ++i)
      block.push_back("spammer" + std::to_string(i) + "@bulk" + std::to_string(i % 977) + ".example");
    for (int i = 0; i < 9900; ++i) block.push_back("*@junkdomain" + std::to_string(i) + ".example");
    for (int i = 0; i < 100; ++i) block.push_back("*offer" + std::to_string(i) + "*@*");
    d.Block.Assign(block);
    std::vector<std::string> allow;
    for (int i = 0; i < 1000; ++i) allow.push_back("friend" + std::to_string(i) + "@home.example");
    for (int i = 0; i < 100; ++i) allow.push_back("*@work" + std::to_string(i) + ".example");
    d.Allow.Assign(allow);
    for (int i = 0; i < kMessages; ++i) {
      std::string from;
      switch (i % 4) {
        case 0: from = "friend" + std::to_string(rng() % 1000) + "@home.example"; break;
        case 1: from = "colleague@work" + std::to_string(rng() % 100) + ".example"; break;
        case 2: {
          const unsigned k = rng() % 90000;
          from = "spammer" + std::to_string(k) + "@bulk" + std::to_string(k % 977) + ".example";
          break;
        }
        default:
          from = "anyone" + std::to_string(i) + "@junkdomain" + std::to_string(rng() % 9900) + ".example";
          break;
      }
      TCurrentMessage m;
      m.LoadText("From: Sender " + std::to_string(i) + " <" + from +
                     ">\r\nTo: me@home.example\r\nSubject: Message number " + std::to_string(i) +
                     " about things\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" +
                     std::to_string(i) + "@x>\r\n\r\n",
                 false);
      m.ParseHeader();
      d.Messages.push_back(std::move(m));
    }
    const RuleCompare compares[] = {RuleCompare::Contains, RuleCompare::Wildcard, RuleCompare::Equals,
                                    RuleCompare::NotContains};
    const RuleArea areas[] = {RuleArea::Subject, RuleArea::From, RuleArea::Header, RuleArea::FromAddress};
    for (int i = 0; i < 50; ++i) {
      TRuleItem r;
      r.Name = "rule" + std::to_string(i);
      r.Enabled = true;
      r.Area = areas[i % 4];
      r.Compare = compares[(i / 4) % 4];
      r.Text = r.Compare == RuleCompare::Wildcard ? "*never" + std::to_string(i) + "*"
                                                  : "never" + std::to_string(i);
      r.Spam = true;
      d.Rules.push_back(r);
    }
    return d;
  }();
  return d;
}

void BM_FilterMessages(benchmark::State& state) {
  const TBenchData& d = Data();
  TRecordingUI ui;
  TPopMain main(ui);
  main.Lists.Block = d.Block;
  main.Lists.Allow = d.Allow;
  for (const auto& r : d.Rules) r.AssignTo(main.Rules.Add());
  // Every sender is known, so nothing should be archived; should one be, it goes to
  // the temporary folder, never into the working folder.
  main.Paths.ProgramFolder = "/tmp/";
  main.Paths.DataFolder = "/tmp/";
  TAccountItem& acc = main.Accounts.Add();
  acc.Name = "Bench";
  for (int i = 0; i < kMessages; ++i) acc.Mail->Add().MsgNum = i + 1;
  for (auto _ : state) {
    TCheckRun run(true);
    for (int i = 0; i < kMessages; ++i) {
      run.CurrentMessage = d.Messages[i];
      FilterMessage(main, run, 1, i + 1);
    }
    benchmark::DoNotOptimize(run.DeleteList.size());
  }
  if (!acc.JunkList.empty())
    state.SkipWithError("a sender was unknown: the benchmark would measure archiving");
  state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

template <bool Indexed>
void BM_ListLookups(benchmark::State& state) {
  const TBenchData& d = Data();
  for (auto _ : state) {
    int hits = 0;
    for (const auto& m : d.Messages)
      hits += Indexed ? d.Block.Match(m.Sender.Address) : d.Block.MatchLinear(m.Sender.Address);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["lookups/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}
}  // namespace

BENCHMARK(BM_FilterMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLookups<true>)->Name("BM_ListLookups/indexed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLookups<false>)->Name("BM_ListLookups/linear")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
