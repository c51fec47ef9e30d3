// The tray: which frames and hint the accounts give, the composed count
// frames read pixel by pixel, balloons, and the mouse gestures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSystemTrayIcon>
#include <QTest>

#include "UiTestSupport.h"
#include "model/Settings.h"
#include "present/TrayGesture.h"
#include "present/TrayState.h"
#include "ui/common/Icons.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"

using namespace uitest;

namespace {

QColor ColorOf(TColorValue c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// How many pixels of the image have exactly this opaque colour.
int CountPixels(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (p.alpha() == 255 && p.rgb() == colour.rgb()) ++n;
    }
  return n;
}

// How many opaque pixels of the digit area (inside the count's ellipse or
// rectangle) are within tolerance of colour in every channel: anti-aliased
// digits of any font have a core of such pixels.
int CountDigitPixels(const QImage& image, const QColor& colour, int tolerance = 40) {
  int n = 0;
  for (int y = 2; y < 11; ++y)
    for (int x = 5; x < 14; ++x) {
      const QColor p = image.pixelColor(x, y);
      if (p.alpha() == 255 && std::abs(p.red() - colour.red()) <= tolerance &&
          std::abs(p.green() - colour.green()) <= tolerance &&
          std::abs(p.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

// The count's digits are drawn in "Arial". Where that family is not installed the
// test supplies the bundled DejaVu Sans (fonts-dejavu-core), so the picture never
// depends on which fonts the machine happens to have.
void UseBundledFont() {
  static const bool loaded = [] {
    bool any = false;
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
      any = QFontDatabase::addApplicationFont(file) >= 0 || any;
    QFont::insertSubstitution("Arial", "DejaVu Sans");
    return any;
  }();
  ASSERT_TRUE(loaded) << "fonts-dejavu-core is not installed (scripts/install-deps.sh)";
}
}  // namespace

class TrayStateTest : public ::testing::Test {
 protected:
  TTestUI ui;
  TPopMain main{ui};
  TTrayOptions options;
  TTrayState State() {
    return ComputeTrayState(main.Accounts, main.Accounts.Count(), options, "14/12/2026 10:22:01", Id);
  }
  void Fill(TAccountItem& a, int count, int firstNum = 1) {
    for (int i = 0; i < count; ++i) AddMessage(a, {.Num = firstNum + i, .From = "f", .Subject = "s"});
  }
};

TEST_F(TrayStateTest, AutoCheckOffShowsOnlyTheDisabledPicture) {
  Fill(AddAccount(main, "Home"), 3);
  options.AutoCheck = false;
  const TTrayState s = State();
  ASSERT_EQ(s.Frames.size(), 1u);
  EXPECT_EQ(s.Frames[0].PopIcon, popDisabled);
  EXPECT_EQ(s.Hint, "Tarnwell v1.0\r\nTarnwell AutoCheck disabled");
}

TEST_F(TrayStateTest, CountExcludesIgnoredAndUsesARectangleFromTen) {
  TAccountItem& home = AddAccount(main, "Home");
  home.Color = "clNavy";
  Fill(home, 12);
  home.IgnoredCount = 2;
  const TTrayState s = State();
  EXPECT_EQ(s.TrayCount, 10);
  ASSERT_EQ(s.Frames.size(), 1u);
  EXPECT_EQ(s.Frames[0], (TTrayFrame{-1, 10, 0x800000}));
  EXPECT_EQ(s.CycleInterval, 0);
  EXPECT_EQ(s.Hint, "10 messages in Home -- Checked: 14/12/2026 10:22:01");
  EXPECT_EQ(s.FirstMailAccount, 1);
}

TEST_F(TrayStateTest, ResetTrayWithEverythingViewedShowsNoMail) {
  TAccountItem& home = AddAccount(main, "Home");
  Fill(home, 2);
  for (int i = 0; i < 2; ++i) home.Mail->Items(i).Viewed = true;
  options.ResetTray = true;
  const TTrayState s = State();
  EXPECT_EQ(s.TrayCount, 0);
  EXPECT_EQ(s.Frames, (std::vector<TTrayFrame>{{popNoMail, 0, 0}}));
  EXPECT_EQ(s.Hint, "No new mail -- Checked: 14/12/2026 10:22:01");
  EXPECT_EQ(s.FirstMailAccount, -1);
}

TEST_F(TrayStateTest, FailedAccountShowsErrorAndItsStatus) {
  Fill(AddAccount(main, "Home"), 1);
  TAccountItem& work = AddAccount(main, "Work");
  work.Error = true;
  work.Status = "Error: connection refused";
  TTrayState s = State();
  EXPECT_EQ(s.Frames[0].PopIcon, popError);
  EXPECT_EQ(s.Hint, "Error: connection refused");
  options.NoError = true;
  s = State();
  EXPECT_EQ(s.Frames[0].PopIcon, -1);  // the count again
}

TEST_F(TrayStateTest, TwoAccountsBlendOrBlackAndPluralHint) {
  TAccountItem& a = AddAccount(main, "A");
  a.Color = "clRed";
  Fill(a, 2);
  AddAccount(main, "Empty");
  TAccountItem& b = AddAccount(main, "B");
  b.Color = "clBlue";
  Fill(b, 3);
  TTrayState s = State();
  EXPECT_EQ(s.Frames[0], (TTrayFrame{-1, 5, BlendColors(0x0000FF, 0xFF0000)}));
  EXPECT_EQ(s.Hint, "5 messages in 2 accounts. -- Checked: 14/12/2026 10:22:01");
  options.TrueColor = false;
  EXPECT_EQ(State().Frames[0].Colour, clBlack);
}

TEST_F(TrayStateTest, RotatingAndAnimatedFrames) {
  TAccountItem& a = AddAccount(main, "A");
  a.Color = "clLime";
  Fill(a, 1);
  options.RotateIcon = true;
  options.AnimatedTray = true;
  TTrayState s = State();
  EXPECT_EQ(s.Frames, (std::vector<TTrayFrame>{{-1, 1, clTrayLime}, {popMail, 0, 0}}));
  EXPECT_EQ(s.CycleInterval, 1500);
  EXPECT_EQ(s.Hint, "1 message in A -- Checked: 14/12/2026 10:22:01");
  TAccountItem& b = AddAccount(main, "B");
  Fill(b, 2);
  b.Error = true;
  s = State();
  EXPECT_EQ(s.Frames, (std::vector<TTrayFrame>{{-1, 1, clTrayLime}, {popError, 0, 0}}));
  options.AnimatedTray = false;
  options.RotateIcon = false;
  s = State();
  EXPECT_EQ(s.Frames.size(), 1u);
  EXPECT_EQ(s.CycleInterval, 0);
}

TEST(TrayPictures, CountFrameShapeColourAndDigits) {
  App();
  UseBundledFont();
  // Below 10 an ellipse: its corner stays free; from 10 a rectangle fills it.
  const QImage five = Icons::DrawCountIcon(5, 0x800000);
  const QImage twelve = Icons::DrawCountIcon(12, 0x800000);
  EXPECT_NE(five.pixelColor(3, 1), ColorOf(0x800000));
  EXPECT_EQ(twelve.pixelColor(3, 1), ColorOf(0x800000));
  EXPECT_EQ(five.pixelColor(9, 2), ColorOf(0x800000));  // near the top of the ellipse
  // Navy takes white digits, yellow black ones.
  EXPECT_GT(CountDigitPixels(five, Qt::white), 3);
  EXPECT_EQ(CountPixels(five, Qt::black), 0);
  const QImage yellow = Icons::DrawCountIcon(5, 0x00FFFF);
  EXPECT_GT(CountDigitPixels(yellow, Qt::black), 3);
  EXPECT_EQ(CountPixels(yellow, Qt::white), 0);
  // Outside the count the frame is transparent or the mail picture, never lime.
  EXPECT_EQ(CountPixels(five, QColor(0, 255, 0)), 0);
}

TEST(TrayPictures, LimeIsTransparentSoLimeAccountsUseAlmostLime) {
  App();
  UseBundledFont();
  const QImage pure = Icons::DrawCountIcon(12, clLime);
  EXPECT_EQ(pure.pixelColor(3, 1).alpha(), 0);  // pure lime vanished
  const QImage account = Icons::DrawCountIcon(12, AccountColor("clLime"));
  EXPECT_EQ(account.pixelColor(3, 1), QColor(0, 249, 0));
  EXPECT_GT(CountDigitPixels(account, Qt::black), 3);  // $0000F900 takes black digits
}

TEST(TrayPictures, CheckingFramesAreTintedInTheAccountColour) {
  App();
  const QImage frame = Icons::DrawCheckingFrame(popCheckFrame1, 0x0000FF);
  // The star's brightest pixel becomes the full account colour plus 20.
  EXPECT_GT(CountPixels(frame, QColor(255, 20, 20)), 0);
  for (int n = 0; n < PopIconCount; ++n) EXPECT_FALSE(Icons::PopIcon(n).isNull()) << n;
  for (int n = 0; n < MessageIconCount; ++n) {
    if (n != 8) {
      EXPECT_FALSE(Icons::MessageIcon(n).isNull()) << n;
    }
  }
}

TEST(TrayBalloon, TitleAndLength) {
  App();
  EXPECT_EQ(TTrayManager::BalloonTitle("Tarnwell 1.0"), "Tarnwell 1.0");
  EXPECT_EQ(TTrayManager::BalloonTitle("Mail Info"), "Tarnwell 1.0 - Mail Info");
  const std::string t255(255, 'x'), t256(256, 'y');
  EXPECT_EQ(TTrayManager::BalloonText(t255).size(), 255);
  EXPECT_EQ(TTrayManager::BalloonText(t256), QString(250, 'y') + " ...");
}

TEST(TrayGestures, SettingsShiftAndTheSwallowedClick) {
  TSettings s;  // defaults: Left 1, Right 2, Middle 3, Double 1, Shift* 0
  s.Double = 5;
  s.ShiftRight = 7;
  bool dbl = false;
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Left, false, dbl), 1);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Right, false, dbl), 2);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Middle, false, dbl), 3);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Right, true, dbl), 7);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Double, true, dbl), 1);  // Shift+double uses Left
  dbl = true;
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Double, false, dbl), 5);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Left, false, dbl), -1);
  EXPECT_FALSE(dbl);
  EXPECT_EQ(TrayGestureAction(s, TTrayGesture::Left, false, dbl), 1);
}

TEST(TrayGestures, DoubleClickPerformsOnlyDoubleAsTheTrayReportsIt) {
  App();
  TTestUI ui;
  TPopMain main(ui);
  main.Settings.Left = 1;
  main.Settings.Double = 8;
  TTrayManager tray(main, nullptr);
  std::vector<int> codes;
  QObject::connect(&tray, &TTrayManager::ActionRequested, [&](int code) { codes.push_back(code); });
  // Without the delay: click, double click, the release after it (swallowed).
  main.Settings.DoubleClickDelay = false;
  tray.ApplySettings();
  tray.Tray()->Activate(QSystemTrayIcon::Trigger);
  tray.Tray()->Activate(QSystemTrayIcon::DoubleClick);
  tray.Tray()->Activate(QSystemTrayIcon::Trigger);
  EXPECT_EQ(codes, (std::vector<int>{1, 8}));
  // With the delay: the click waits; a double click in time cancels it.
  codes.clear();
  main.Settings.DoubleClickDelay = true;
  tray.ApplySettings();
  // The icon reports each delayed click once its double-click time has passed;
  // waiting for that report shows what the manager made of it.
  int delayedClicks = 0;
  QObject::connect(tray.Tray(), &TTrayIcon::Gesture, [&](TTrayGesture g, bool) {
    if (g == TTrayGesture::Left) ++delayedClicks;
  });
  auto waitForDelayedClicks = [&](int count) {
    WaitFor([&] { return delayedClicks >= count; }, QApplication::doubleClickInterval() + 5000);
    return delayedClicks == count;
  };
  tray.Tray()->Activate(QSystemTrayIcon::Trigger);
  tray.Tray()->Activate(QSystemTrayIcon::DoubleClick);
  tray.Tray()->Activate(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(waitForDelayedClicks(1));  // only the release after the double click
  EXPECT_EQ(codes, (std::vector<int>{8}));
  // A single click arrives after the double-click time.
  codes.clear();
  tray.Tray()->Activate(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(waitForDelayedClicks(2));
  EXPECT_EQ(codes, (std::vector<int>{1}));
}

TEST(TrayManager, UpdateShowsFramesCycleAndHint) {
  App();
  TTestUI ui;
  TPopMain main(ui);
  main.Run.LastCheckTime = "now";
  TAccountItem& a = AddAccount(main, "Home");
  AddMessage(a, {.Num = 1, .From = "f", .Subject = "s"});
  main.Settings.AnimatedTray = true;
  TTrayManager tray(main, nullptr);
  const TTrayState s = tray.UpdateTrayIcon();
  EXPECT_EQ(s.FirstMailAccount, 1);
  EXPECT_EQ(main.TrayCounts().FirstMailAccount, 1);
  EXPECT_EQ(tray.Tray()->Frames().size(), 2);
  EXPECT_EQ(tray.Tray()->CycleInterval(), 1500);
  EXPECT_EQ(tray.Tray()->Hint(), "1 message in Home -- Checked: now");
  main.Settings.CheckingIcon = 3;
  tray.ShowCheckingIcon(1);
  EXPECT_EQ(tray.Tray()->Frames().size(), 3);
  EXPECT_EQ(tray.Tray()->CycleInterval(), 100);
  tray.ShowBusyIcon();
  EXPECT_EQ(tray.Tray()->Frames().size(), 1);
  EXPECT_EQ(tray.Tray()->CycleInterval(), 0);
}
