#pragma once
// "Sign in..." of the accounts page: a button whose menu names the OAuth2 providers
// (mail/OAuth.h); choosing one signs the shown account in through the desktop's browser
// and makes it an OAuth2 account; "Use a password" makes it a password account again.
#include <QPushButton>
#include <functional>

class TPopMain;

class TSignInButton : public QPushButton {
  Q_OBJECT
 public:
  // account: the number (from 1) of the account shown, 0 for none.
  TSignInButton(TPopMain& main, std::function<int()> account, QWidget* parent = nullptr);
  // Shows whether the account shown signs in with OAuth2 (and whether it must sign in again).
  void ShowAccount(int account);
  // Signs the shown account in again with the provider it has (the desktop notice's
  // action); shows the provider menu when it has none.
  void SignInAgain();

 signals:
  void SignedIn(int account);

 private:
  void SignIn(const std::string& provider);
  void UsePassword();
  TPopMain& FMain;
  std::function<int()> FAccount;
};
