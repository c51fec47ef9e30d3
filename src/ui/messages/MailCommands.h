#pragma once
// Binds the commands of the message list page to the core: each command takes
// the selected tab's account and the keys of the selected rows, lets the core do the work,
// then brings the page's icons and spam commands up to date.
#include <QObject>

class TMessageListPage;
class TPopMain;

class TMailCommands : public QObject {
  Q_OBJECT
 public:
  TMailCommands(TPopMain& main, TMessageListPage* page);

  // The handlers, callable directly (tests, other windows).
  void actDeleteExecute();
  void actReplyExecute();       // "&Allow"
  void actHideViewedExecute();  // "&Block"
  void actAddWhiteListExecute();
  void actAddBlackListExecute();
  void actMarkSpamExecute();
  void actUnmarkSpamExecute();
  void actDeleteSpamExecute();
  void actRuleFromExecute();
  void actRuleToMarkSpamExecute();

 signals:
  // One of the two rule commands added rules (at the end of Rules).
  void SenderRulesAdded();

 private:
  void MarkSelection(bool spam);
  void AfterMarks();

  TPopMain& FMain;
  TMessageListPage* FPage;
};
