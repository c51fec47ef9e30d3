// Renders the message list page filled like a real mailbox and saves the
// picture as build/artifacts/message_list.png, so a person can look at it; the
// tests check that what the pictures show is the mailbox they were filled with.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "present/TrayState.h"
#include "ui/common/Icons.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/window/frmPopMain.h"

using namespace uitest;

namespace {
// Gives Home seven messages with one flag combination each and two junk entries, then adds Work,
// and a third account created with false.
void FillDemo(TPopMain& main) {
  TAccountItem& home = AddAccount(main, "Home");
  home.Color = "clNavy";
  home.Status = "Checked: 16/12/2026 09:12";
  AddMessage(home, {.Num = 1,
                    .From = "Anna Berg",
                    .Subject = "Dinner on Friday?",
                    .Size = 3,
                    .New = true,
                    .Date = "16/12/2026 08:41"});
  AddMessage(home, {.Num = 2,
                    .From = "Hardware Store",
                    .Subject = "Your order has shipped",
                    .Size = 14,
                    .Attachment = true,
                    .Date = "16/12/2026 07:02"});
  AddMessage(home, {.Num = 3,
                    .From = "Tom Ellis",
                    .Subject = "Re: Holiday photos",
                    .Size = 2480,
                    .Viewed = true,
                    .Protected = true,
                    .Attachment = true,
                    .Date = "15/12/2026 21:17"});
  AddMessage(home, {.Num = 4,
                    .From = "Bank Notices",
                    .Subject = "Statement available",
                    .Size = 6,
                    .Viewed = true,
                    .Important = true,
                    .Date = "15/12/2026 12:30"});
  AddMessage(home, {.Num = 5,
                    .From = "WIN BIG NOW",
                    .Subject = "You have been selected!!!",
                    .Size = 41,
                    .Spam = true,
                    .Date = "15/12/2026 03:55"});
  AddMessage(home, {.Num = 6,
                    .From = "Newsletter",
                    .Subject = "Weekly digest",
                    .Size = 58,
                    .Viewed = true,
                    .Ignored = true,
                    .Date = "14/12/2026 18:00"});
  // New and Priority are set on the returned item after AddMessage, so message 7 is shown as not
  // new even though it was added as new.
  TMailItem& high = AddMessage(home, {.Num = 7,
                                      .From = "Lena Park",
                                      .Subject = "Contract draft - please read",
                                      .Size = 120,
                                      .New = true,
                                      .Attachment = false,
                                      .Date = "14/12/2026 09:20"});
  high.New = false;
  high.Priority = 0;
  AddJunk(home, "offers@deals.example", "Limited offer inside", 12, "Limited offer.txt");
  AddJunk(home, "unknown@mailer.example", "Hello friend", 4, "Hello friend.txt");
  home.TotalSize = 2724;
  AddAccount(main, "Work").Status = "Checked: 16/12/2026 09:12";
  TAccountItem& old = AddAccount(main, "Old address", false);
  (void)old;
}

// The From column of every row FillDemo gives the first account (viewed rows
// shown): its seven messages and its two junk entries, in name order.
std::vector<std::string> DemoCaptions() {
  // The captions are in byte order, so the capitalised names come before the lowercase addresses.
  return {"Anna Berg",   "Bank Notices",         "Hardware Store",
          "Lena Park",   "Newsletter",           "Tom Ellis",
          "WIN BIG NOW", "offers@deals.example", "unknown@mailer.example"};
}

// Sorting the model's captions makes the comparison hold whatever order the view sorts its rows
// in.
std::vector<std::string> Captions(const TMessageListModel& model) {
  std::vector<std::string> captions;
  for (int i = 0; i < model.Count(); ++i) captions.push_back(model.Row(i).Caption);
  std::sort(captions.begin(), captions.end());
  return captions;
}
}  // namespace

TEST(Screenshot, MessageListPage) {
  App();
  TTestUI ui;
  TPopMain main(ui);
  testsupport::TempDir dir;
  main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
  // Viewed messages must be listed for the seven messages to appear, and DemoCaptions relies on
  // that.
  main.Settings.ShowViewed = true;
  FillDemo(main);
  QMainWindow window;
  window.setWindowTitle("Tarnwell 1.0");
  auto* page = new TMessageListPage(main);
  window.setCentralWidget(page);
  window.resize(760, 420);
  // The tabs are built before account 1 (counting from 1) is shown on the page.
  page->RebuildTabs();
  page->ShowAccountMessages(1);
  page->lvMail->header()->resizeSection(0, 170);
  page->lvMail->header()->resizeSection(1, 110);
  page->lvMail->header()->resizeSection(2, 220);
  page->lvMail->header()->resizeSection(3, 120);
  page->lvMail->header()->resizeSection(4, 70);
  // The header of column 3 is clicked twice; because Captions sorts its own copy, the check below
  // holds in either direction.
  page->ColumnClicked(3);
  page->ColumnClicked(3);
  // Row 2 is selected so the picture shows what a selected row looks like.
  page->lvMail->selectionModel()->select(page->Model->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window.show();
  // Pending layout and paint events are run before the checks and the grab.
  QApplication::processEvents();
  // The picture shows the first account's rows, one of them selected.
  EXPECT_EQ(Captions(*page->Model), DemoCaptions());
  EXPECT_EQ(page->lvMail->selectionModel()->selectedRows().size(), 1);
  const QPixmap shot = window.grab();
  ASSERT_FALSE(shot.isNull());
  const QString folder = QString::fromStdString(testsupport::BinaryDir()) + "/artifacts";
  QDir().mkpath(folder);
  ASSERT_TRUE(shot.save(folder + "/message_list.png"));

  // The tray pictures side by side at 4x, for looking at them too.
  QImage strip(16 * 16, 16, QImage::Format_ARGB32);
  strip.fill(QColor(60, 60, 60));
  QPainter p(&strip);
  for (int n = 0; n < PopIconCount; ++n) p.drawImage(n * 16, 0, Icons::PopImage(n));
  p.drawImage(10 * 16, 0, Icons::DrawCountIcon(3, 0x0000FF));
  p.drawImage(11 * 16, 0, Icons::DrawCountIcon(27, 0x800000));
  p.drawImage(12 * 16, 0, Icons::DrawCountIcon(8, AccountColor("clLime")));
  p.drawImage(13 * 16, 0, Icons::DrawCountIcon(5, 0x00FFFF));
  p.drawImage(14 * 16, 0, Icons::DrawCheckingFrame(popCheckFrame2, 0x0080FF));
  p.end();
  QImage icons(19 * 16, 16, QImage::Format_ARGB32);
  icons.fill(QColor(250, 250, 250));
  QPainter q(&icons);
  // Each of the 19 row icons is painted into its own 16-pixel cell.
  for (int n = 0; n < 19; ++n) Icons::MessageIcon(n).paint(&q, n * 16, 0, 16, 16);
  q.end();
  // Both strips are saved at four times their size so the small pictures can be seen.
  ASSERT_TRUE(strip.scaled(strip.size() * 4).save(folder + "/tray_icons.png"));
  ASSERT_TRUE(icons.scaled(icons.size() * 4).save(folder + "/row_icons.png"));
}

TEST(Screenshot, MainWindowWithTheListFilled) {
  App();
  testsupport::TempDir dir;
  TfrmPopMain window;
  TPopMain& main = window.Main();
  main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
  main.Paths.IniFileName = dir.File("Tarnwell 1.0.ini");
  main.Settings.ShowViewed = true;
  FillDemo(main);
  // The tabs are added for accounts 1 to Count, after FillDemo has created the accounts.
  for (int n = 1; n <= main.Accounts.Count(); ++n) window.AddAccountTab(n);
  window.resize(900, 480);
  window.show();
  TMessageListPage* page = window.MailPage();
  ASSERT_TRUE(page);
  page->lvMail->header()->resizeSection(0, 160);
  page->lvMail->header()->resizeSection(1, 110);
  page->lvMail->header()->resizeSection(2, 200);
  page->lvMail->header()->resizeSection(3, 125);
  page->lvMail->header()->resizeSection(4, 70);
  window.ShowAccountMessages(1);
  EXPECT_EQ(Captions(*page->Model), DemoCaptions());
  // The first tab is checked to read "Home - 7", the account name with the number 7, which matches
  // the seven messages FillDemo gives Home.
  EXPECT_EQ(page->tabMail->tabText(0), "Home - 7");
  QApplication::processEvents();
  const QString folder = QString::fromStdString(testsupport::BinaryDir()) + "/artifacts";
  QDir().mkpath(folder);
  ASSERT_TRUE(window.grab().save(folder + "/main_window.png"));
}
