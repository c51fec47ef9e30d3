#include "cli/CheckLoader.h"

#include "model/AutorespondSettings.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "store/MailListing.h"
#include "store/RuleStore.h"
#include "store/SettingsStore.h"

void LoadForCheck(TPopMain& main) {
  main.SetupFolders();
  LoadOptions(main, false);  // a check never starts the mail client: no desktop lookup
  LoadLanguageFile();        // status lines and errors in the user's language, as the window shows them
  LoadLists(main);
  LoadStoredAccounts(main);
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    LoadJunkList(main, n);
    // The first check of the run is then a quick one; the listing is read beside the
    // connection and taken by that check. A full check reads every header anyway: it
    // takes only the listing's checksum, to leave an unchanged file alone.
    LoadMailListingInBackground(main, n, !main.Settings.QuickCheck);
  }
  LoadRules(main);
  main.Autorespond.LoadOrCreate(
      AutorespondFileName(main.Paths));  // a missing file is created with a random ID
}
