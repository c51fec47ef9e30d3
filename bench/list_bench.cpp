// The message list at scale: building the rows and the Qt list for 50,000
// messages, sorting them, painting and scrolling the view, and the memory the
// program holds for 5 accounts of 10,000 messages each.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>
#include <fstream>

#include "../tests/support/RecordingUI.h"
#include "present/MessageRows.h"
#include "state/PopMain.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "list_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Resident memory of the process in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the allocator has handed out and not yet taken back.
double HeapMB() { return mallinfo2().uordblks / 1048576.0; }

TUserInterface& QuietUI() {
  static TRecordingUI ui;
  return ui;
}

// An account filled like a real mailbox: names, addresses, subjects and dates vary.
void FillAccount(TAccountItem& a, const std::string& name, int messages) {
  a.Name = name;
  a.Enabled = true;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  for (int i = 0; i < messages; ++i) {
    TMailItem& m = a.Mail->Add();
    m.MsgNum = i + 1;
    m.From = "Sender number " + std::to_string(i % 997);
    m.FromAddress = "sender" + std::to_string(i % 997) + "@example" + std::to_string(i % 13) + ".org";
    m.To = "me@example.org";
    m.Subject = (i % 3 ? "Re: " : "") + std::string("Quarterly report and figures ") +
                std::to_string(i * 7919 % 10007);
    m.Date = std::to_string(1 + i % 28) + "/" + std::to_string(1 + i % 12) + "/2026 " +
             std::to_string(i % 24) + ":" + std::to_string(10 + i % 50);
    m.Size = 1 + i * 31 % 5000;
    m.Priority = 2;
    m.New = i % 5 == 0;
    m.Viewed = i % 2 == 0;
    m.MsgKey = "46000." + std::to_string(i) + "<id" + std::to_string(i) + "@example.org>";
    m.UID = "UID" + std::to_string(i);
  }
}

void BM_BuildRows50k(benchmark::State& state) {
  TAccountItem a;
  FillAccount(a, "Big", 50000);
  for (auto _ : state) {
    std::vector<TMessageRow> rows = BuildAccountRows(a, false, "KB");
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_BuildRows50k)->Unit(benchmark::kMillisecond);

// The whole rebuild the user waits for: rows, sort, model reset, first paint.
void BM_ShowList50k(benchmark::State& state) {
  App();
  TPopMain main(QuietUI());
  FillAccount(main.Accounts.Add(), "Big", 50000);
  TMessageListPage page(main);
  page.resize(900, 600);
  page.RebuildTabs();
  page.show();
  QApplication::processEvents();
  main.Run.SortColumn = static_cast<int>(state.range(0));
  for (auto _ : state) {
    page.ShowAccountMessages(1);
    page.lvMail->viewport()->repaint();
  }
  state.SetLabel(main.Run.SortColumn == SortNone ? "no sort"
                                                 : "sorted by column " + std::to_string(main.Run.SortColumn));
}
BENCHMARK(BM_ShowList50k)->Arg(SortNone)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_Sort50k(benchmark::State& state) {
  TAccountItem a;
  FillAccount(a, "Big", 50000);
  const std::vector<TMessageRow> rows = BuildAccountRows(a, false, "KB");
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<TMessageRow> copy = rows;
    SortRows(copy, column, 1);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_Sort50k)->Arg(SortMessageStatus)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// One page of scrolling with the repaint it causes.
void BM_ScrollPage50k(benchmark::State& state) {
  App();
  TPopMain main(QuietUI());
  FillAccount(main.Accounts.Add(), "Big", 50000);
  TMessageListPage page(main);
  page.resize(900, 600);
  page.RebuildTabs();
  page.show();
  page.ShowAccountMessages(1);
  QApplication::processEvents();
  QScrollBar* bar = page.lvMail->verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value = (value + bar->pageStep()) % std::max(1, bar->maximum());
    bar->setValue(value);
    page.lvMail->viewport()->repaint();
  }
}
BENCHMARK(BM_ScrollPage50k)->Unit(benchmark::kMicrosecond);

// Memory of 5 accounts of 10,000 messages, and of showing one of them (heap in
// use, measured by the allocator, so earlier benchmarks do not blur it).
void BM_Memory5x10k(benchmark::State& state) {
  App();
  for (auto _ : state) {
    const double before = HeapMB();
    auto main = std::make_unique<TPopMain>(QuietUI());
    for (int n = 1; n <= 5; ++n) FillAccount(main->Accounts.Add(), "Account " + std::to_string(n), 10000);
    const double accounts = HeapMB();
    auto page = std::make_unique<TMessageListPage>(*main);
    page->resize(900, 600);
    page->RebuildTabs();
    page->show();
    page->ShowAccountMessages(1);
    QApplication::processEvents();
    const double shown = HeapMB();
    state.counters["accounts_MB"] = accounts - before;
    state.counters["shown_list_MB"] = shown - accounts;
    state.counters["process_RSS_MB"] = ResidentBytes() / 1048576.0;
    page.reset();
    main.reset();
  }
}
BENCHMARK(BM_Memory5x10k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
