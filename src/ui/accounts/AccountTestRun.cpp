/*
 * Runs an account test under a busy progress dialog and then shows its report. The dialog's Stop
 * button only sets a flag, which the test polls through TAccountTestControl, and Step puts each
 * step's text in the dialog. When the result carries an untrusted certificate, the user is asked
 * whether to trust it, and the chosen fingerprint is returned. The caller then finds the account
 * again and hands that fingerprint to TrustAccountCertificate, which stores it.
 */
#include "ui/accounts/AccountTestRun.h"

#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include "check/AccountTest.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "ui/common/QtText.h"
#include "ui/common/TextWindow.h"

namespace {
// The certificate as the trust question shows it.
std::string CertificateLines(const TCertificateInfo& c) {
  const std::string crlf = "\r\n";
  // Four lines, each ended by CRLF like the question they are spliced into: subject, issuer, the
  // validity span and the fingerprint.
  return Translate("Certificate subject:") + " " + c.Subject + crlf + Translate("Certificate issuer:") + " " +
         c.Issuer + crlf + Translate("Valid from") + " " + c.NotBefore + " " + Translate("to") + " " +
         c.NotAfter + crlf + Translate("SHA-256 fingerprint:") + " " + c.Fingerprint + crlf;
}
}  // namespace

std::string RunAccountTest(TPopMain& main, const TAccountItem& account, QWidget* parent) {
  // A QPointer because events keep running during the test: if the dialog is destroyed meanwhile,
  // for example with its parent, Step and the delete below see null rather than a dangling
  // pointer.
  QPointer<QProgressDialog> progress = new QProgressDialog(parent);
  progress->setObjectName("dlgTestProgress");
  progress->setLabelText(Q(Translate("Connecting ...")));
  progress->setRange(0, 0);  // how long the server takes is not known: a busy bar
  auto* stop = new QPushButton(Q(Translate("&Stop")), progress);
  stop->setObjectName("btnStop");
  progress->setCancelButton(stop);
  progress->setMinimumWidth(380);
  progress->setWindowTitle(Q(Translate("Test Account")));
  progress->setAccessibleName(Q(Translate("Test Account")));
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(0);
  // With both off, pressing Stop neither resets nor hides the dialog, so it stays up with the
  // current step until the test returns.
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->show();
  bool stopped = false;
  // The dialog is the connection's context, so the lambda is gone once the dialog is deleted
  // below, before stopped goes out of scope.
  QObject::connect(progress, &QProgressDialog::canceled, progress, [&stopped] { stopped = true; });
  TAccountTestControl control;
  control.Step = [progress](const std::string& text) {
    if (progress) progress->setLabelText(Q(text));
  };
  control.Stopped = [&stopped] { return stopped; };
  const TAccountTestResult result = TestAccount(main, account, control);
  delete progress.data();

  ShowTextWindow(Q(Translate("Connection Info")), Q(result.Report), 450, 250, parent);
  const TCertificateInfo& certificate = result.UntrustedCertificate;
  // An empty fingerprint means the test found no untrusted certificate, so there is nothing to
  // ask.
  if (certificate.Fingerprint.empty()) return {};
  const std::string question =
      Translate("The server's certificate is not trusted by this system:") + " " + certificate.Problem +
      "\r\n\r\n" + CertificateLines(certificate) + "\r\n" +
      Translate(
          "Trust this certificate for this account? Compare the fingerprint with the one your "
          "provider publishes. Only this certificate is trusted: when the server shows another "
          "one, you are asked again.");
  // Any answer but Yes trusts nothing.
  if (main.UI.ShowMessageDlg(question, TMsgDlgType::Warning, mbYes | mbNo) != mrYes) return {};
  return certificate.Fingerprint;
}

void TrustAccountCertificate(TPopMain& main, int n, const std::string& fingerprint, bool pending) {
  // n comes from a fresh lookup by the caller, so anything outside 1..Count is ignored, as is an
  // empty fingerprint.
  if (fingerprint.empty() || n < 1 || n > main.Accounts.Count()) return;
  main.Account(n).TrustedCertificate = fingerprint;
  // A pending account is only written when it is saved, so here it is changed in memory alone.
  if (!pending) SaveAccount(main, n);
}
