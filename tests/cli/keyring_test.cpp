// Account passwords in the desktop's keyring: a real gnome-keyring-daemon on a private
// session bus (KeyringDaemon), and a store with injected faults for the invariant that
// saving never loses a password.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "KeyringDaemon.h"
#include "RecordingUI.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "commands/AccountEdit.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/PasswordStore.h"

using testsupport::KeyringDaemon;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {
// A data folder with one program state on it; Reload reads everything back as the next
// run would.
struct TDataFolder {
  TempDir Dir;
  TRecordingUI UI;
  std::unique_ptr<TPopMain> Main;

  TDataFolder() { Reload(false); }
  void Reload(bool load = true) {
    Main = std::make_unique<TPopMain>(UI);
    Main->Paths.DataFolder = Dir.Path();
    Main->Paths.ProgramFolder = Dir.Path();
    if (load) LoadStoredAccounts(*Main);
  }
  TAccountItem& AddAccount(const std::string& password) {
    TAccountItem& a = Main->Accounts.Add();
    a.Name = "Work";
    a.Server = "127.0.0.1";
    a.Port = 1;  // nothing listens: a check fails at once if it gets that far
    a.Login = "ann";
    a.Password = password;
    a.TLS = "off";
    a.Enabled = true;
    return a;
  }
  std::string SettingsText() const { return ReadFile(Dir.File("Tarnwell 1.0.ini")); }
  std::string StoredPassword(int n = 1) const {
    return TIniFile(Dir.File("Tarnwell 1.0.ini")).ReadString("Account" + std::to_string(n), "Password", "");
  }
  int Notices() const {
    int count = 0;
    for (const std::string& c : UI.Calls) count += c.find("not in the keyring") != std::string::npos;
    return count;
  }
};

class KeyringPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KeyringDaemon::Available())
      GTEST_SKIP() << "gnome-keyring-daemon or dbus-run-session is not installed";
    ResetKeyringNotice();
    SetSecretStore(MakeSecretServiceStore(false));
  }
  void TearDown() override { SetSecretStore(nullptr); }
};
}  // namespace

TEST_F(KeyringPasswords, KeptInTheKeyringAcrossARestartAndARename) {
  KeyringDaemon keyring;
  TDataFolder data;
  data.AddAccount("s3cret-Pässword");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  EXPECT_EQ(data.StoredPassword(), KeyringMarker);
  EXPECT_EQ(data.SettingsText().find("s3cret"), std::string::npos);
  EXPECT_EQ(UnscramblePassword(KeyringMarker), "");  // what an older version reads: empty
  const std::string id = data.Main->Account(1).KeyringId;
  EXPECT_EQ(id.size(), 32u);

  keyring.Restart();  // the item is on disk, not only in the daemon's memory
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).Password, "s3cret-Pässword");
  EXPECT_EQ(data.Main->Account(1).SecretError, "");

  // A new name, server and login find the same item; the old one is replaced, not kept.
  TAccountItem& a = data.Main->Account(1);
  a.Name = "Home";
  a.Server = "localhost";
  a.Login = "ann@example.org";
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).KeyringId, id);
  EXPECT_EQ(data.Main->Account(1).Password, "s3cret-Pässword");

  // A second account copied from the first gets an id and an item of its own.
  data.Main->Accounts.Add();
  data.Main->Account(1).AssignTo(data.Main->Account(2));
  data.Main->Account(2).Password = "other";
  ASSERT_TRUE(SaveAccount(*data.Main, 2));
  data.Reload();
  EXPECT_NE(data.Main->Account(2).KeyringId, id);
  EXPECT_EQ(data.Main->Account(1).Password, "s3cret-Pässword");
  EXPECT_EQ(data.Main->Account(2).Password, "other");

  // "settings file" moves it back and takes the item out of the keyring.
  data.Main->Settings.PasswordStorage = kPasswordsInSettingsFile;
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  EXPECT_EQ(UnscramblePassword(data.StoredPassword()), "s3cret-Pässword");
  std::string secret, error;
  EXPECT_EQ(SecretStore()->Lookup(id, IncomingService, secret, error), TSecretStatus::NotFound);
  EXPECT_EQ(data.Notices(), 0);
}

TEST_F(KeyringPasswords, AScrambledPasswordMovesToTheKeyringOnTheNextSave) {
  KeyringDaemon keyring;
  TDataFolder data;
  {
    TIniFile ini(data.Dir.File("Tarnwell 1.0.ini"));
    TAccountItem a;
    a.Name = "Old";
    a.Password = "from-an-older-version";
    WriteAccountSection(ini, 1, a);
    ini.WriteInteger("Options", "NumAccounts", 1);
    ASSERT_TRUE(ini.UpdateFile(true));
  }
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).Password, "from-an-older-version");
  EXPECT_EQ(data.Main->Account(1).KeyringId, "");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  EXPECT_EQ(data.StoredPassword(), KeyringMarker);
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).Password, "from-an-older-version");
}

TEST_F(KeyringPasswords, WithoutAKeyringTheSettingsFileKeepsItAndSaysSoOnce) {
  KeyringDaemon busOnly(false);
  TDataFolder data;
  data.AddAccount("one");
  data.AddAccount("two");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  ASSERT_TRUE(SaveAccount(*data.Main, 2));
  EXPECT_EQ(UnscramblePassword(data.StoredPassword(1)), "one");
  EXPECT_EQ(UnscramblePassword(data.StoredPassword(2)), "two");
  EXPECT_EQ(data.Notices(), 1);
  data.Reload();
  EXPECT_EQ(data.Main->Account(2).Password, "two");

  // The keyring that was there and went away: the marker reads as an error, and saving
  // keeps the marker (the item is still in the keyring when it comes back).
  KeyringDaemon keyring;
  data.Reload();
  data.Main->Account(1).Password = "kept";
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  ASSERT_EQ(data.StoredPassword(1), KeyringMarker);
  keyring.StopKeyring();
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).Password, "");
  EXPECT_NE(data.Main->Account(1).SecretError, "");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  EXPECT_EQ(data.StoredPassword(1), KeyringMarker);
  keyring.Restart();
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).Password, "kept");
}

TEST_F(KeyringPasswords, TheHeadlessProgramReportsALockedKeyringAsTheAccountsError) {
  KeyringDaemon keyring;
  TDataFolder data;
  data.AddAccount("locked-away");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  ASSERT_EQ(data.StoredPassword(), KeyringMarker);
  keyring.Lock();

  TempDir home;
  const testsupport::TRun r =
      testsupport::RunProgram("tarnwell-cli", {"check", data.Dir.Path(), "--json"}, home.Path(), "",
                              {{"DBUS_SESSION_BUS_ADDRESS", keyring.BusAddress()}});
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Out.find("the keyring is locked"), std::string::npos) << r.Out << r.Err;
  EXPECT_EQ(r.Out.find("locked-away"), std::string::npos);
  EXPECT_EQ(data.StoredPassword(), KeyringMarker);  // the run changed nothing stored

  // In this process too: the lookup says locked, and saving leaves the item alone.
  data.Reload();
  EXPECT_EQ(data.Main->Account(1).SecretError, "password not available: the keyring is locked");
  ASSERT_TRUE(SaveAccount(*data.Main, 1));
  EXPECT_EQ(data.StoredPassword(), KeyringMarker);
}

namespace {
// A keyring in memory whose every call can be made to fail.
class TFaultyStore : public TSecretStore {
 public:
  std::map<std::string, std::string> Items;
  TSecretStatus NextFault = TSecretStatus::Ok;
  TSecretStatus RemoveFault = TSecretStatus::Ok;  // Remove alone fails so

  TSecretStatus Store(const TSecretItem& item, const std::string& secret, std::string& error) override {
    if (NextFault != TSecretStatus::Ok) return NextFault;
    Items[item.AccountId + "/" + item.Service] = secret;
    return TSecretStatus::Ok;
  }
  TSecretStatus Lookup(const std::string& id, const std::string& service, std::string& secret,
                       std::string& error) override {
    if (NextFault != TSecretStatus::Ok) return NextFault;
    auto it = Items.find(id + "/" + service);
    if (it == Items.end()) return TSecretStatus::NotFound;
    secret = it->second;
    return TSecretStatus::Ok;
  }
  TSecretStatus Remove(const std::string& id, const std::string& service, std::string& error) override {
    if (NextFault != TSecretStatus::Ok) return NextFault;
    if (RemoveFault != TSecretStatus::Ok) return RemoveFault;
    return Items.erase(id + "/" + service) ? TSecretStatus::Ok : TSecretStatus::NotFound;
  }
};
}  // namespace

// Whatever fails in between (the keyring missing, locked or broken at any save, load or
// removal; the storage option switched back and forth; moves between sections), a load
// that reaches the keyring gives the password last saved, and one that does not gives
// that password or an empty one with the reason, never another password.
TEST(KeyringInvariant, SavingNeverLosesTheLastSavedPassword) {
  std::mt19937 random(20261217);
  const TSecretStatus faults[] = {TSecretStatus::Ok, TSecretStatus::Ok, TSecretStatus::Unavailable,
                                  TSecretStatus::Locked, TSecretStatus::Failed};
  for (int round = 0; round < 150; ++round) {
    auto owned = std::make_unique<TFaultyStore>();
    TFaultyStore& store = *owned;
    SetSecretStore(std::move(owned));
    TDataFolder data;
    std::vector<std::string> expected = {"first-a", "first-b"};
    data.AddAccount(expected[0]).Name = "A";
    data.AddAccount(expected[1]).Name = "B";
    ASSERT_TRUE(SaveAccount(*data.Main, 1));
    ASSERT_TRUE(SaveAccount(*data.Main, 2));
    for (int step = 0; step < 25; ++step) {
      store.NextFault = faults[random() % 5];
      const int n = 1 + static_cast<int>(random() % 2);
      const int index = data.Main->Account(n).Name == "A" ? 0 : 1;
      switch (random() % 5) {
        case 0: {  // a new password typed (sometimes none)
          const std::string p = random() % 4 ? "p" + std::to_string(random() % 1000) : "";
          data.Main->Account(n).Password = p;
          if (!(p.empty() && !data.Main->Account(n).SecretError.empty())) expected[index] = p;
          ASSERT_TRUE(SaveAccount(*data.Main, n));
          break;
        }
        case 1:
          data.Main->Settings.PasswordStorage = 1 - data.Main->Settings.PasswordStorage;
          ASSERT_TRUE(SaveAccount(*data.Main, n));
          break;
        case 2:  // the two accounts change places, both sections rewritten
          data.Main->Accounts.Move(0, 1);
          ASSERT_TRUE(SaveAccount(*data.Main, 1));
          ASSERT_TRUE(SaveAccount(*data.Main, 2));
          break;
        case 3: ASSERT_TRUE(SaveAccount(*data.Main, n)); break;
        case 4: {
          const TSettings settings = data.Main->Settings;
          data.Reload();
          data.Main->Settings = settings;
          break;
        }
      }
      for (int k = 1; k <= 2; ++k) {
        const TAccountItem& a = data.Main->Account(k);
        const std::string& want = expected[a.Name == "A" ? 0 : 1];
        ASSERT_TRUE(a.Password == want || (a.Password.empty() && !a.SecretError.empty()))
            << "round " << round << " step " << step << " account " << a.Name << ": " << a.Password << " / "
            << want << " / " << a.SecretError;
      }
    }
    // At the end, with the keyring working, every password reads back as last saved.
    store.NextFault = TSecretStatus::Ok;
    data.Reload();
    for (int k = 1; k <= 2; ++k) {
      const TAccountItem& a = data.Main->Account(k);
      EXPECT_EQ(a.Password, expected[a.Name == "A" ? 0 : 1]) << "round " << round;
    }
  }
  SetSecretStore(nullptr);
}

namespace {
// Deletes account n the way the accounts page does, answering its question with Yes.
bool DeleteAnswered(TDataFolder& data, int n) {
  data.UI.Calls.clear();
  data.UI.DialogAnswers = {mrYes};
  return DeleteAccount(*data.Main, n);
}
int Warnings(const TDataFolder& data) {
  int count = 0;
  for (const std::string& d : data.UI.Dialogs()) count += d.find("keyring") != std::string::npos;
  return count;
}
}  // namespace

TEST_F(KeyringPasswords, DeletingAnAccountRemovesItsItemsAndAFailingKeyringKeepsNothingElseBack) {
  KeyringDaemon keyring;
  TDataFolder data;
  data.Main->Paths.ProgramFolder = data.Dir.Path();
  data.AddAccount("pass-one").Name = "One";
  data.AddAccount("pass-two").Name = "Two";
  data.AddAccount("pass-three").Name = "Three";
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(SaveAccount(*data.Main, n));
  const std::string one = data.Main->Account(1).KeyringId, three = data.Main->Account(3).KeyringId;
  // Account one also holds a sign-in and an SMTP item.
  std::string error;
  for (const char* service : {RefreshTokenService, SmtpService})
    ASSERT_EQ(SecretStore()->Store({one, service, "127.0.0.1", "ann", "t"}, "x", error), TSecretStatus::Ok);

  ASSERT_TRUE(DeleteAnswered(data, 1));
  std::string secret;
  for (const char* service : {IncomingService, RefreshTokenService, SmtpService})
    EXPECT_EQ(SecretStore()->Lookup(one, service, secret, error), TSecretStatus::NotFound) << service;
  EXPECT_EQ(Warnings(data), 0);

  // The keyring gone when account three goes: it goes all the same, said once.
  keyring.StopKeyring();
  ASSERT_TRUE(DeleteAnswered(data, 2));
  EXPECT_EQ(Warnings(data), 1) << testing::PrintToString(data.UI.Dialogs());
  keyring.Restart();
  data.Reload();
  ASSERT_EQ(data.Main->Accounts.Count(), 1);
  EXPECT_EQ(data.Main->Account(1).Name, "Two");
  EXPECT_EQ(data.Main->Account(1).Password, "pass-two");
  // Its item stays behind (the message said so), nothing else was touched.
  EXPECT_EQ(SecretStore()->Lookup(three, IncomingService, secret, error), TSecretStatus::Ok);
}

// Whatever the keyring does while accounts are deleted one by one (fails, is locked, is
// gone, only for the removal or for every call), each deletion takes the account out of
// the settings, says a failure at most once, and leaves every other account's secrets
// as they were.
TEST(KeyringInvariant, DeletingAnAccountNeverTouchesAnotherAccountsSecrets) {
  std::mt19937 random(20261218);
  const TSecretStatus faults[] = {TSecretStatus::Ok, TSecretStatus::Ok, TSecretStatus::Unavailable,
                                  TSecretStatus::Locked, TSecretStatus::Failed};
  for (int round = 0; round < 40; ++round) {
    auto owned = std::make_unique<TFaultyStore>();
    TFaultyStore& store = *owned;
    SetSecretStore(std::move(owned));
    TDataFolder data;
    data.Main->Paths.ProgramFolder = data.Dir.Path();
    const int total = 3 + static_cast<int>(random() % 3);
    std::map<std::string, std::string> passwords;  // by name
    for (int n = 1; n <= total; ++n) {
      const std::string name = "Acc" + std::to_string(n);
      passwords[name] = "pw-" + std::to_string(random() % 1000);
      data.AddAccount(passwords[name]).Name = name;
      ASSERT_TRUE(SaveAccount(*data.Main, n));
      std::string error;
      store.Store({data.Main->Account(n).KeyringId, RefreshTokenService, "", "", ""}, "refresh-" + name,
                  error);
    }
    while (data.Main->Accounts.Count() > 1) {
      const int n = 1 + static_cast<int>(random() % data.Main->Accounts.Count());
      const std::string name = data.Main->Account(n).Name, id = data.Main->Account(n).KeyringId;
      const TSecretStatus fault = faults[random() % 5];
      (random() % 2 ? store.RemoveFault : store.NextFault) = fault;
      const int before = data.Main->Accounts.Count();
      ASSERT_TRUE(DeleteAnswered(data, n));
      store.RemoveFault = store.NextFault = TSecretStatus::Ok;
      ASSERT_EQ(data.Main->Accounts.Count(), before - 1);
      EXPECT_LE(Warnings(data), 1);
      if (fault == TSecretStatus::Ok) {
        EXPECT_EQ(Warnings(data), 0);
        EXPECT_EQ(store.Items.count(id + "/" + IncomingService), 0u);
        EXPECT_EQ(store.Items.count(id + "/" + RefreshTokenService), 0u);
      }
      passwords.erase(name);
      // Every other account reads back with its password and keeps its sign-in.
      data.Reload();
      ASSERT_EQ(data.Main->Accounts.Count(), before - 1);
      for (int k = 1; k <= data.Main->Accounts.Count(); ++k) {
        const TAccountItem& a = data.Main->Account(k);
        ASSERT_EQ(a.Password, passwords[a.Name]) << "round " << round << " " << a.Name;
        ASSERT_EQ(store.Items[a.KeyringId + "/" + RefreshTokenService], "refresh-" + a.Name)
            << "round " << round;
      }
    }
  }
  SetSecretStore(nullptr);
}
