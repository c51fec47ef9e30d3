#include "cli/CheckLoader.h"

#include "app/PopMain.h"
#include "data/AccountStore.h"
#include "data/RuleStore.h"
#include "data/SettingsStore.h"
#include "filter/AutorespondSettings.h"
#include "filter/Lists.h"

void LoadForCheck(TPopMain& main) {
  main.SetupFolders();
  LoadOptions(main);
  LoadLists(main);
  for (int n = 1; n <= main.NumAccounts; ++n) {
    main.Accounts.Add();
    LoadAccount(main, n);
    LoadJunkList(main, n);
  }
  LoadRules(main);
  main.Autorespond.LoadFromFile(AutorespondFileName(main));  // a missing file keeps the defaults
}
