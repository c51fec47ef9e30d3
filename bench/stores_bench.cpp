// Costs of the stores: parsing and writing a large settings file, reading one account
// section, translating a text through a full language table, writing and reading
// thousands of rules (time per rule should stay flat as their number grows) and
// parsing a prefs.js of one long line.
#include <benchmark/benchmark.h>

#include <string>

#include "base/IniFile.h"
#include "model/AccountItem.h"
#include "model/Language.h"
#include "model/RuleItem.h"
#include "model/Settings.h"
#include "store/AccountStore.h"
#include "store/ImportSources.h"
#include "store/RuleStore.h"
#include "store/SettingsStore.h"

namespace {
// A settings file with all options and 100 accounts.
std::string BigSettings() {
  TIniFile ini;
  TSettings s;
  WriteOptions(ini, s);
  WriteWindowState(ini, s);
  for (int n = 1; n <= 100; ++n) {
    TAccountItem a;
    a.Name = "Account " + std::to_string(n);
    a.Server = "pop" + std::to_string(n) + ".example.org";
    a.Password = "password" + std::to_string(n);
    WriteAccountSection(ini, n, a);
  }
  return ini.Text();
}

void BM_ParseSettings(benchmark::State& state) {
  std::string text = BigSettings();
  for (auto _ : state) {
    TIniFile ini;
    ini.SetText(text);
    benchmark::DoNotOptimize(ini);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseSettings);

void BM_ReadOptionsAndAccounts(benchmark::State& state) {
  TIniFile ini;
  ini.SetText(BigSettings());
  for (auto _ : state) {
    TSettings s;
    s.Program = "x";  // keep the mail-client lookup out of the measurement
    ReadWindowState(ini, s);
    for (int n = 1; n <= 100; ++n) {
      TAccountItem a;
      ReadAccountSection(ini, n, a);
      benchmark::DoNotOptimize(a);
    }
  }
}
BENCHMARK(BM_ReadOptionsAndAccounts);

void BM_Translate(benchmark::State& state) {
  // A table the size of the shipped German file.
  std::string table;
  for (int i = 0; i < 400; ++i)
    table += "English text number " + std::to_string(i) + "=Deutscher Text " + std::to_string(i) + "\n";
  TSettings s;
  s.Languages = {"English", "Deutsch"};
  s.ActiveLanguage = 1;
  TLanguage language;
  language.Settings = &s;
  language.SetTable(ParseLanguageFile(table));
  UseLanguage(&language);
  for (auto _ : state) benchmark::DoNotOptimize(Translate("&English text number 399"));
  UseLanguage(nullptr);
}
BENCHMARK(BM_Translate);
}  // namespace

// Rules written into an INI file and read back, as Rules.ini is saved and loaded.
void BM_RulesRoundTrip(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TIniFile out;
    for (int k = 1; k <= count; ++k) {
      TRuleItem r;
      r.Name = "rule " + std::to_string(k);
      r.Text = "word" + std::to_string(k);
      WriteRuleSection(out, k, r);
    }
    TIniFile in;
    in.SetText(out.Text());
    TRuleItem r;
    for (int k = 1; k <= count; ++k) ReadRuleSection(in, k, false, r);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RulesRoundTrip)->Arg(2500)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A prefs.js of one line holding every pref (only the first counts).
void BM_ParsePrefsJsOneLine(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0)))
    text += "user_pref(\"p" + std::to_string(text.size()) + "\", 1); ";
  for (auto _ : state) benchmark::DoNotOptimize(ParsePrefsJs(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_ParsePrefsJsOneLine)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
