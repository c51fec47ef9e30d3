// The message list page on the offscreen platform: rows, icons, captions,
// status texts, sorting by header clicks, the column chooser, the enabling of
// commands, spam marks, and moving an account by dragging its tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>
#include <numeric>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "commands/SpamCommands.h"
#include "present/MessageRows.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"

using namespace uitest;

class PageTest : public ::testing::Test {
 protected:
  TTestUI ui;
  TPopMain main{ui};
  testsupport::TempDir dir;
  std::unique_ptr<TMessageListPage> page;

  void SetUp() override {
    App();
    main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
    main.Paths.IniFileName = dir.File("Tarnwell 1.0.ini");
    main.Paths.RulesFileName = dir.File("Rules.ini");
    TAccountItem& home = AddAccount(main, "Home");
    AddMessage(home, {.Num = 1, .From = "Carol", .Subject = "apple", .Size = 10, .New = true});
    AddMessage(home, {.Num = 2, .From = "alice", .Subject = "Re: Apple", .Size = 9, .Viewed = true});
    AddMessage(home, {.Num = 3, .From = "bob", .Subject = "Cheap", .Size = 120, .Spam = true});
    AddJunk(home, "junk@spam.test", "Offer", 4, "Offer.txt");
    home.TotalSize = 139;
    home.Status = "Checked: today";
    AddAccount(main, "Work");
    page = std::make_unique<TMessageListPage>(main);
    page->resize(700, 400);
    page->RebuildTabs();
    page->ShowAccountMessages(1);
  }

  QString Cell(int row, int column) { return page->Model->index(row, column).data().toString(); }
  void Select(std::initializer_list<int> rows) {
    page->lvMail->clearSelection();
    for (int r : rows)
      page->lvMail->selectionModel()->select(page->Model->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
};

TEST_F(PageTest, RowsTabsAndStatus) {
  ASSERT_EQ(page->Model->rowCount(), 4);
  EXPECT_EQ(Cell(0, 0), "junk@spam.test");
  EXPECT_EQ(Cell(1, 0), "Carol");
  EXPECT_EQ(Cell(1, 4), "10 KB");
  EXPECT_EQ(page->Model->Row(1).Icon, iconNew);
  EXPECT_EQ(page->Model->Row(3).Icon, iconSpam);
  EXPECT_EQ(page->Model->index(1, 4).data(Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(page->Model->index(1, 0).data(Qt::ToolTipRole).toString(), "Carol@example.org");
  EXPECT_FALSE(page->Model->index(0, 0).data(Qt::ToolTipRole).isValid());  // junk rows have none
  EXPECT_EQ(page->tabMail->count(), 2);
  EXPECT_EQ(page->tabMail->tabText(0), "Home - 3");
  EXPECT_EQ(page->tabMail->tabText(1), "Work");
  EXPECT_EQ(page->StatusPanels[0]->text(), " Checked: today");
  EXPECT_EQ(page->StatusPanels[1]->text(), "3 messages.");
  EXPECT_EQ(page->StatusPanels[2]->text(), "139 KB");
  // Bold unviewed rows only with ShowViewed.
  EXPECT_FALSE(page->Model->index(1, 0).data(Qt::FontRole).isValid());
  main.Settings.ShowViewed = true;
  page->ShowAccountMessages(1);
  EXPECT_TRUE(page->Model->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(page->Model->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
  // The other account's tab shows its own (empty) list.
  page->tabMail->setCurrentIndex(1);
  EXPECT_EQ(page->Model->rowCount(), 0);
  EXPECT_EQ(page->StatusPanels[1]->text(), "0 messages.");
}

TEST_F(PageTest, HeaderClicksSortAndToggleDirection) {
  page->ColumnClicked(4);
  EXPECT_EQ(main.Run.SortColumn, 4);
  EXPECT_EQ(main.Run.SortDirection, 1);
  EXPECT_EQ(Cell(0, 4), "4 KB");
  EXPECT_EQ(Cell(3, 4), "120 KB");
  EXPECT_EQ(page->lvMail->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  page->ColumnClicked(4);
  EXPECT_EQ(main.Run.SortDirection, -1);
  EXPECT_EQ(Cell(0, 4), "120 KB");
  EXPECT_EQ(page->lvMail->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  page->ColumnClicked(2);  // another column: ascending again
  EXPECT_EQ(main.Run.SortDirection, 1);
  EXPECT_EQ(Cell(0, 2), "apple");
  EXPECT_EQ(Cell(1, 2), "Re: Apple");
  // The selection follows its row through a sort.
  Select({3});
  const std::string caption = page->SelectedRows().at(0).Caption;
  page->ColumnClicked(0);
  ASSERT_EQ(page->SelectedRows().size(), 1u);
  EXPECT_EQ(page->SelectedRows()[0].Caption, caption);
  // No Sort returns to the insertion order and ascending direction.
  main.Run.SortDirection = -1;
  page->actNoSort->trigger();
  EXPECT_EQ(main.Run.SortColumn, SortNone);
  EXPECT_EQ(main.Run.SortDirection, 1);
  EXPECT_EQ(Cell(0, 0), "junk@spam.test");
  EXPECT_FALSE(page->lvMail->header()->isSortIndicatorShown());
  // A rebuild keeps the sort column.
  page->SetSortColumn(0);
  page->ShowAccountMessages(1);
  EXPECT_EQ(Cell(0, 0), "alice");
}

TEST_F(PageTest, ColumnChooserHidesAndRestoresWidths) {
  page->lvMail->header()->resizeSection(2, 120);
  page->ToggleColumn(2);
  EXPECT_EQ(page->ColumnWidth(2), 0);
  page->SyncColumnMenu();
  const QList<QAction*> items = page->mnuColumns->actions();
  EXPECT_FALSE(items[2]->isChecked());
  EXPECT_TRUE(items[0]->isChecked());
  page->ToggleColumn(2);
  EXPECT_EQ(page->ColumnWidth(2), 120);
  // A column stored with width 0 comes back at 50.
  TSettings s;
  s.Column2 = 0;
  page->ApplyColumns(s);
  EXPECT_EQ(page->ColumnWidth(1), 0);
  page->ToggleColumn(1);
  EXPECT_EQ(page->ColumnWidth(1), 50);
  page->StoreColumns(s);
  EXPECT_EQ(s.Column2, 50);
  EXPECT_EQ(s.Column1, 80);
}

// From, To and Subject share what Date and Size leave of the list: no room is left
// empty, a wider list widens them, and a width the user drags is kept (also by the next
// start, which gets the stored widths).
TEST_F(PageTest, TheColumnsShareTheListsWidthAndKeepAWidthTheUserSets) {
  QHeaderView* header = page->lvMail->header();
  auto widths = [header] {
    std::vector<int> w;
    for (int c = 0; c < TMessageListModel::ColumnCount; ++c) w.push_back(header->sectionSize(c));
    return w;
  };
  auto sum = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
  page->ApplyColumns(TSettings{});  // never set by the user: the first split
  page->show();
  QApplication::processEvents();
  const std::vector<int> first = widths();
  EXPECT_EQ(sum(first), page->lvMail->viewport()->width());
  EXPECT_GT(first[0], first[1]);  // From before To,
  EXPECT_GT(first[2], first[0]);  // Subject widest

  page->resize(page->width() + 300, page->height());
  QApplication::processEvents();
  const std::vector<int> wider = widths();
  EXPECT_EQ(sum(wider), page->lvMail->viewport()->width());
  for (int c : {0, 1, 2}) EXPECT_GT(wider[c], first[c]) << c;
  EXPECT_EQ(wider[3], first[3]);
  EXPECT_EQ(wider[4], first[4]);

  header->resizeSection(0, wider[0] + 60);  // the user drags From wider
  const std::vector<int> dragged = widths();
  EXPECT_EQ(dragged[0], wider[0] + 60);
  EXPECT_EQ(sum(dragged), page->lvMail->viewport()->width());
  EXPECT_LT(dragged[1], wider[1]);
  EXPECT_LT(dragged[2], wider[2]);

  TSettings stored;
  page->StoreColumns(stored);
  page->resize(page->width() - 300, page->height());
  page->ApplyColumns(stored);
  QApplication::processEvents();
  const std::vector<int> again = widths();
  EXPECT_EQ(sum(again), page->lvMail->viewport()->width());
  EXPECT_NEAR(double(again[0]) / again[2], double(stored.Column1) / stored.Column3, 0.05);
  EXPECT_NEAR(double(again[1]) / again[2], double(stored.Column2) / stored.Column3, 0.05);
}

TEST_F(PageTest, CommandsFollowTheSelection) {
  Select({});
  EXPECT_FALSE(page->actPreview->isEnabled());
  EXPECT_FALSE(page->actDelete->isEnabled());
  EXPECT_TRUE(page->actDeleteSpam->isEnabled());  // bob's message is spam
  EXPECT_TRUE(page->actSpam->isEnabled());
  Select({1});
  EXPECT_TRUE(page->actPreview->isEnabled());
  EXPECT_TRUE(page->actHideViewed->isEnabled());
  Select({1, 2});
  EXPECT_FALSE(page->actPreview->isEnabled());
  EXPECT_TRUE(page->actMarkSpam->isEnabled());
  EXPECT_EQ(page->SelectedRows().size(), 2u);
}

TEST_F(PageTest, SpamMarksAndSelectSpam) {
  // A selection that starts with a junk row marks nothing.
  Select({0, 1});
  EXPECT_FALSE(MarkRowsSpam(main, 1, page->SelectedKeys(), true));
  Select({1, 2});
  EXPECT_TRUE(MarkRowsSpam(main, 1, page->SelectedKeys(), true));
  page->RefreshSelectedIcons();
  EXPECT_EQ(page->Model->Row(1).Icon, iconSpam);
  // Select Spam adds every spam message row and keeps the rest selected.
  Select({0});
  page->actSelectSpam->trigger();
  EXPECT_EQ(page->SelectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
  Select({1, 2, 3});
  EXPECT_TRUE(MarkRowsSpam(main, 1, page->SelectedKeys(), false));
  page->RefreshSelectedIcons();
  page->UpdateSpamCommands();
  EXPECT_EQ(page->Model->Row(3).Icon, iconPriorityNormal);
  EXPECT_FALSE(page->actDeleteSpam->isEnabled());
  EXPECT_FALSE(page->actSelectSpam->isEnabled());
}

TEST_F(PageTest, DraggingATabMovesTheAccountAndItsRules) {
  main.Rules.Add().Account = 1;
  main.Rules.Add().Account = 2;
  main.Rules.Add().Account = 0;
  int movedFrom = 0, movedTo = 0;
  QObject::connect(page.get(), &TMessageListPage::AccountMoved, [&](int f, int t) {
    movedFrom = f;
    movedTo = t;
  });
  page->tabMail->moveTab(0, 1);
  EXPECT_EQ(main.Account(1).Name, "Work");
  EXPECT_EQ(main.Account(2).Name, "Home");
  EXPECT_EQ(main.Account(2).JunkList.front().Sender, "junk@spam.test");
  EXPECT_EQ(main.Account(2).Mail->Count(), 3);
  EXPECT_EQ(main.Rules.Items(0).Account, 2);
  EXPECT_EQ(main.Rules.Items(1).Account, 1);
  EXPECT_EQ(main.Rules.Items(2).Account, 0);
  EXPECT_EQ(movedFrom, 1);
  EXPECT_EQ(movedTo, 2);
  EXPECT_EQ(page->tabMail->tabText(1), "Home - 3");
  EXPECT_EQ(page->SelectedAccount(), 2);
  // While a deletion runs, a move is refused and the tab goes back.
  TBusyScope deleting(main.Run.Busy, TBusyKind::Deletion);
  page->tabMail->moveTab(1, 0);
  EXPECT_EQ(main.Account(1).Name, "Work");
  EXPECT_EQ(page->tabMail->tabText(0), "Work");
}
