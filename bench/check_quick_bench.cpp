// A quick check of an unchanged mailbox through CheckAccount, with the mailbox in
// memory so only the check's own work is timed: one id listing, matching every
// listed id to its stored message, totals. The time per message should stay flat
// from 1,000 to 100,000 messages (linear overall).
#include <benchmark/benchmark.h>

#include "../tests/check/MemoryProtocol.h"
#include "../tests/support/RecordingUI.h"
#include "check/AccountCheck.h"
#include "state/PopMain.h"

namespace {

void QuickCheckUnchanged(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TRecordingUI ui;
  TPopMain main(ui);
  main.Lists.Allow.Add("*");
  main.Settings.QuickCheck = true;
  TMemoryProtocol box;
  for (int i = 1; i <= n; ++i)
    box.Messages.push_back({"1734000000.M" + std::to_string(i) + "P4242.mail.example.org",
                            "From: s" + std::to_string(i) + "@example.org\r\nSubject: " + std::to_string(i) +
                                "\r\nMessage-ID: <" + std::to_string(i) + "@example.org>\r\n\r\nx\r\n"});
  TAccountItem& a = main.Accounts.Add();
  a.Name = "bench";
  a.Enabled = true;
  a.ProtocolObj = &box;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  main.Paths.DataFolder = main.Paths.ProgramFolder = "/nonexistent/";
  if (CheckAccount(main, 1, true) != n) state.SkipWithError("the first (full) check failed");
  for (auto _ : state) {
    box.Commands.clear();
    benchmark::DoNotOptimize(CheckAccount(main, 1, false));
  }
  if (box.PerMessageCommands() != 0) state.SkipWithError("a quick check read a message");
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(QuickCheckUnchanged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
