// The rules page in the real program window on a virtual X server: a rule is added
// and saved by mouse and keyboard, the account on a private Dovecot is checked, and
// the rule deletes its message on the server. The test runs itself again under
// xvfb-run with the X11 platform; that second run drives the window.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "Dovecot.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "store/AccountStore.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/rules/RulesEditor.h"
#include "ui/window/frmPopMain.h"

using uitest::WaitFor;

namespace {
const char* const kChildVariable = "TARNWELL_RULES_WINDOW_RUN";

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

std::string Message(const std::string& from, const std::string& subject, int n) {
  return "From: " + from + "\r\nTo: alice@example.org\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:0" + std::to_string(n) + ":00 +0000\r\nMessage-ID: <" +
         std::to_string(n) + "@spam.example>\r\n\r\nHello.\r\n";
}

// What the run under Xvfb does in the real window.
void DriveTheWindow() {
  uitest::App();
  testsupport::Dovecot dovecot;
  dovecot.AddMessage(Message("Shop <shop@spam.example>", "Invoice 42 overdue", 1));
  dovecot.AddMessage(Message("Club <club@spam.example>", "Weekly news", 2));
  testsupport::TempDir data;
  // Blocked senders' mail is marked, not deleted: only the new rule deletes on the server.
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nInterval=0\nCheckStartup=0\nBlackListSpam=1\nLogRules=1\nNumAccounts=1\n"
                         "[Account1]\nName=Dovecot\nServer=127.0.0.1\nPort=" +
                             std::to_string(dovecot.PlainPort()) + "\nLogin=" + dovecot.User() +
                             "\nPassword=" + ScramblePassword(dovecot.Password()) + "\nTLS=off\nEnabled=1\n");
  testsupport::WriteFile(data.File("BlackList.dat"), "*@spam.example\r\n");

  TfrmPopMain window;
  window.FormCreate({data.Path()});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // "Rules ..." opens the rules page; "&Add Rule" gives a new rule with its name selected.
  Click(window.PageButton(pgRules));
  ASSERT_EQ(window.ActivePage(), pgRules);
  TRulesEditor* editor = window.RulesEditor();
  Click(editor->RulesToolbar->widgetForAction(editor->actRuleAdd));
  ASSERT_EQ(editor->lstRules->count(), 1);
  QTest::keyClicks(editor->edRuleName, "Invoices");
  QTest::keyClick(editor->cmbRuleArea, Qt::Key_Down);  // "From"
  QTest::keyClick(editor->cmbRuleArea, Qt::Key_Down);  // "Subject"
  ASSERT_EQ(editor->cmbRuleArea->currentText(), "Subject");
  QTest::keyClicks(editor->edRuleText, "invoice");
  Click(editor->chkRuleDelete);
  ASSERT_TRUE(editor->btnSaveRules->isEnabled());
  Click(editor->btnSaveRules);
  const std::string rules = testsupport::ReadFile(data.File("Rules.ini"));
  EXPECT_NE(rules.find("Name=Invoices\n"), std::string::npos) << rules;
  EXPECT_NE(rules.find("Area=Subject\n"), std::string::npos) << rules;
  EXPECT_NE(rules.find("Text=invoice\n"), std::string::npos) << rules;
  EXPECT_NE(rules.find("Delete=1\n"), std::string::npos) << rules;
  EXPECT_FALSE(editor->btnSaveRules->isEnabled());

  // Back on the message list, "&Check" checks the account: the rule deletes its message.
  Click(window.PageButton(pgMessages));
  TMessageListPage* page = window.MailPage();
  Click(page->MailToolBar->widgetForAction(page->actCheck));
  ASSERT_TRUE(WaitFor([&] { return dovecot.MessageUids().size() == 1; }, 30000)) << dovecot.LogText();
  ASSERT_TRUE(WaitFor([&] { return page->Model->Count() == 1 && !window.Main().Run.Busy.Any(); }, 30000));
  EXPECT_EQ(page->Model->Row(0).Subject, "Weekly news");
  const std::string log = testsupport::ReadFile(data.File("Rules.log"));
  EXPECT_NE(log.find("Invoices"), std::string::npos) << log;
  EXPECT_NE(log.find("DELETE"), std::string::npos) << log;
  // The preview of the rule shows what is listed now: nothing matches any more.
  Click(window.PageButton(pgRules));
  editor->SelectRule(0);
  EXPECT_EQ(editor->lvRulePreview->topLevelItemCount(), 0);
  window.QuitProgram();
}
}  // namespace

TEST(RulesRealWindow, AddASaveARuleCheckTheServerAndSeeTheRuleAct) {
  if (qEnvironmentVariableIsSet(kChildVariable)) {
    DriveTheWindow();
    return;
  }
  uitest::App();
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
  testsupport::TempDir runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildVariable, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));
  env.remove("AT_SPI_BUS_ADDRESS");
  QProcess run;
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(xvfbRun, {"-a", QCoreApplication::applicationFilePath(),
                      "--gtest_filter=RulesRealWindow.AddASaveARuleCheckTheServerAndSeeTheRuleAct"});
  ASSERT_TRUE(run.waitForStarted(10000));
  const bool finished = run.waitForFinished(180000);
  if (!finished) run.kill();
  const QByteArray output = run.readAll();
  ASSERT_TRUE(finished) << output.toStdString();
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
