// Costs of the stores: parsing and writing a large settings file, reading one account
// section, and translating a text through a full language table.
#include <benchmark/benchmark.h>

#include <string>

#include "model/Language.h"
#include "model/AccountItem.h"
#include "store/AccountStore.h"
#include "base/IniFile.h"
#include "model/Settings.h"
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
  for (int i = 0; i < 400; ++i) table += "English text number " + std::to_string(i) + "=Deutscher Text " + std::to_string(i) + "\n";
  TSettings s;
  s.Languages = {"English", "Deutsch"};
  s.ActiveLanguage = 1;
  Language().Settings = &s;
  Language().SetTable(ParseLanguageFile(table));
  for (auto _ : state) benchmark::DoNotOptimize(Translate("&English text number 399"));
  Language() = TLanguage();
}
BENCHMARK(BM_Translate);
}  // namespace

BENCHMARK_MAIN();
