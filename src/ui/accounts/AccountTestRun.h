#pragma once
// Test Account as the window runs it, from the accounts page and the account wizard: a
// progress window with the step under way and a Stop button while the test waits on the
// network (the window keeps working meanwhile), then the "Connection Info" report. When
// the server's certificate is not trusted by the system, the user is shown it and asked
// whether to trust that one certificate for the account.
#include <string>

class QWidget;
class TPopMain;
struct TAccountItem;

// Tests account (a copy with the page's values); the fingerprint ("AB:CD:...") the user
// chose to trust, or empty.
std::string RunAccountTest(TPopMain& main, const TAccountItem& account, QWidget* parent);

// Stores the trusted certificate of account n (from 1) in memory and, unless the account
// is the one still being added, in the settings file.
void TrustAccountCertificate(TPopMain& main, int n, const std::string& fingerprint, bool pending);
