/*
 * A push button with a drop-down menu that switches the account named by the FAccount callback
 * between OAuth2 and password sign-in. Picking a provider runs SignIn, which marks the account as
 * OAuth2, calls SignInAccount with an opener that uses xdg-open, and then saves the account or
 * rolls it back. "Use a password" undoes all of that, and ShowAccount keeps the caption in step
 * with the account's state.
 */
#include "ui/accounts/SignInButton.h"

#include <QApplication>
#include <QMenu>

#include "mail/OAuth.h"
#include "model/Language.h"
#include "platform/Desktop.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/OAuthTokens.h"
#include "store/PasswordStore.h"
#include "ui/common/QtText.h"

TSignInButton::TSignInButton(TPopMain& main, std::function<int()> account, QWidget* parent)
    : QPushButton(Q(Translate("Sign in...")), parent), FMain(main), FAccount(std::move(account)) {
  setObjectName("btnSignIn");
  setToolTip(
      Q(Translate("Sign in with the provider in your browser (OAuth2), for providers that no longer "
                  "accept a password.")));
  auto* menu = new QMenu(this);
  for (const TOAuthPreset& p : OAuthPresets()) {
    QAction* a = menu->addAction(Q(Translate(p.Title)));
    a->setObjectName(Q("actSignIn_" + p.Id));
    // Copied so that each action's lambda keeps its own provider id after the loop moves on.
    const std::string id = p.Id;
    connect(a, &QAction::triggered, this, [this, id] { SignIn(id); });
  }
  menu->addSeparator();
  QAction* password = menu->addAction(Q(Translate("Use a password")));
  password->setObjectName("actSignInPassword");
  connect(password, &QAction::triggered, this, &TSignInButton::UsePassword);
  setMenu(menu);
}

void TSignInButton::ShowAccount(int n) {
  // Account numbers run from 1 to Count; 0 or any number past the end disables the button.
  setEnabled(n >= 1 && n <= FMain.Accounts.Count());
  if (!isEnabled()) return;
  const TAccountItem& a = FMain.Account(n);
  setText(Q(Translate(!IsOAuthAccount(a) ? "Sign in..."
                      : a.SignInNeeded   ? "Sign in again..."
                                         : "Signed in")));
}

void TSignInButton::SignInAgain() {
  const int n = FAccount();
  if (n < 1 || n > FMain.Accounts.Count()) return;
  const TAccountItem& a = FMain.Account(n);
  if (IsOAuthAccount(a) && !a.OAuthProvider.empty())
    SignIn(a.OAuthProvider);
  else
    showMenu();
}

void TSignInButton::SignIn(const std::string& provider) {
  const int n = FAccount();
  if (n < 1 || n > FMain.Accounts.Count()) return;
  TAccountItem& a = FMain.Account(n);
  // Kept so that a failed sign-in can put the account back as it was.
  const std::string oldSignIn = a.SignIn, oldProvider = a.OAuthProvider;
  // Set before SignInAccount, which receives only the account number, so the account carries the
  // chosen provider during the call.
  a.SignIn = "oauth2";
  a.OAuthProvider = provider;
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = SignInAccount(
      FMain, n,
      [](const std::string& url) { return RunProgramArgs("xdg-open", {url}) == TRunResult::Started; },
      5 * 60 * 1000, &FMain.UI, error);
  QApplication::restoreOverrideCursor();
  // The account is found again by its Id because its number may differ after the call. A result of
  // 0 means it no longer exists, and nothing more is done.
  const int now = FMain.Accounts.NumberOf(a.Id);
  if (now == 0) return;
  TAccountItem& after = FMain.Account(now);
  if (!ok) {
    after.SignIn = oldSignIn;
    after.OAuthProvider = oldProvider;
    FMain.UI.ShowMessageDlg(Translate("The sign-in did not succeed:") + " " + error, TMsgDlgType::Error,
                            mbOK);
    ShowAccount(now);
    return;
  }
  SaveAccount(FMain, now);
  ShowAccount(now);
  emit SignedIn(now);
}

void TSignInButton::UsePassword() {
  const int n = FAccount();
  if (n < 1 || n > FMain.Accounts.Count()) return;
  TAccountItem& a = FMain.Account(n);
  a.SignIn.clear();
  a.OAuthProvider.clear();
  a.GoaAccount.clear();  // the password typed on the page, no longer GNOME Online Accounts'
  a.SignInNeeded = false;
  // The sign-in kept for the account goes with it.
  std::string error;
  // Removes the stored refresh token under the account's KeyringId when a secret store exists; any
  // error is not reported.
  if (SecretStore() && !a.KeyringId.empty()) SecretStore()->Remove(a.KeyringId, RefreshTokenService, error);
  SaveAccount(FMain, n);
  ShowAccount(n);
}
