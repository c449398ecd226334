/*
 * Drives a sampling-rate entry dialog and an about box with simulated keys and clicks, then checks
 * what they show and return. The rate tests set a rate, open the dialog, type over the value and
 * leave by different routes, since the route decides whether the typed number is clamped and taken
 * or dropped. Dialogs are started with open(), which returns at once, so the test can go on to act
 * on them and read the result afterwards. The about box test compares the texts with the program's
 * own version, build date and web address functions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "UiTestHelpers.h"
#include "controller/AboutText.h"
#include "controller/ProgramHelp.h"
#include "ui/AboutBox.h"
#include "ui/ProgramIcon.h"
#include "ui/UserSampleRate.h"

namespace {

// Opens the dialog with the rate and types text over the spin edit's value.
void OpenAndType(TFormUserSampleRate& dialog, int32_t rate, const char* typed) {
  dialog.SetRate(rate);
  dialog.open();
  EXPECT_TRUE(uitest::ShowActive(dialog));
  // Selecting everything first makes the typed keys replace the old number; otherwise they would
  // be inserted into its digits.
  dialog.SpinEdit()->selectAll();
  QTest::keyClicks(dialog.SpinEdit(), typed);
}

// Types, moves the focus to OK and presses it.
int TypedThenOk(int32_t rate, const char* typed, int* result = nullptr) {
  TFormUserSampleRate dialog;
  OpenAndType(dialog, rate, typed);
  // The focus has to leave the spin edit, as it would for a user, because that is when the typed
  // text is brought into range.
  dialog.OkButton()->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  if (result) *result = dialog.result();
  return dialog.Rate();
}

}  // namespace

TEST(UserSampleRateDialog, ShowsTheCurrentRate) {
  TFormUserSampleRate dialog;
  EXPECT_EQ(dialog.windowTitle(), "User sample rate");
  EXPECT_EQ(dialog.size(), QSize(215, 180));
  dialog.SetRate(11025);
  dialog.open();
  EXPECT_EQ(dialog.SpinEdit()->value(), 11025);
  EXPECT_EQ(dialog.SpinEdit()->text(), "11025");
  EXPECT_EQ(dialog.SpinEdit()->toolTip(), "Enter the new sampling rate and press OK");
  dialog.reject();
}

TEST(UserSampleRateDialog, TypedRatesAreBroughtIntoRangeWhenTheEntryIsLeft) {
  // The accepted range is 10900 to 11150: 12000 falls to the upper end, while 10000 and -5 rise to
  // the lower. Text without a number also gives 10900, not the current 11025.
  const struct {
    int32_t current;
    const char* typed;
    int32_t rate;
  } cases[] = {
      {11025, "11025", 11025}, {11025, "12000", 11150}, {11025, "11100", 11100},
      {11025, "10000", 10900}, {11025, "abc", 10900},   {11025, "-5", 10900},
  };
  for (const auto& c : cases) {
    // -1 is neither Accepted (1) nor Rejected (0), so a result that was never stored fails the
    // check.
    int result = -1;
    EXPECT_EQ(TypedThenOk(c.current, c.typed, &result), c.rate) << c.typed;
    EXPECT_EQ(result, QDialog::Accepted) << c.typed;
  }
}

TEST(UserSampleRateDialog, LeavingTheEntryShowsTheClampedRate) {
  TFormUserSampleRate dialog;
  OpenAndType(dialog, 11025, "12000");
  EXPECT_EQ(dialog.SpinEdit()->text(), "12000");  // typed as is
  // Only the focus moves here; Cancel is not pressed, so the corrected text comes from leaving the
  // entry alone.
  dialog.CancelButton()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialog.SpinEdit()->text(), "11150");
  dialog.reject();
}

TEST(UserSampleRateDialog, OkByItsAccessKeyTakesTheTypedRate) {
  TFormUserSampleRate dialog;
  OpenAndType(dialog, 11025, "12000");
  // The key goes to the spin edit while it still has the focus, so the shortcut itself must commit
  // the entry. The dialog may close a little later, hence the wait.
  QTest::keyClick(dialog.SpinEdit(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Rate(), 11150);
}

TEST(UserSampleRateDialog, EnterCancelsAndKeepsTheRate) {
  TFormUserSampleRate dialog;
  // 11100 lies within the range, so getting 11025 back can only mean that the entry was dropped,
  // not clamped.
  OpenAndType(dialog, 11025, "11100");
  QTest::keyClick(dialog.SpinEdit(), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Rate(), 11025);
}

TEST(AboutBox, CaptionVersionWebSiteAndLibraries) {
  TAboutBoxQMR1 box;
  QString opened;
  // Catches the address in a local string, so the click further down starts no browser.
  box.OpenAddress = [&](const QString& address) { opened = address; };
  box.open();
  QCoreApplication::processEvents();  // the layout settles on the texts of the show
  EXPECT_EQ(box.windowTitle(), "About Quillmoor's Orbitview");
  EXPECT_GE(box.width(), 389);
  EXPECT_GE(box.height(), 229);
  // Every library line in view.
  EXPECT_GE(box.Libraries()->height(), box.Libraries()->sizeHint().height());
  EXPECT_LE(box.Libraries()->geometry().bottom(), box.OkButton()->geometry().top());
  EXPECT_EQ(box.ProductName()->text(), "Orbitview");
  EXPECT_TRUE(box.ProductName()->font().bold());
  EXPECT_EQ(box.Comments()->text(), "May not be reproduced without permission");

  // The version as --version prints it, after the program file's name.
  const std::string versionLine = VersionText({});
  // Takes what follows the first space and drops the last character. With "Name 1.2\n" the space
  // is at 4 and the size is 9, so 9 - 4 - 2 = 3 characters from position 5 give "1.2".
  const QString expectedStart = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + " " +
                                QString::fromStdString(versionLine.substr(versionLine.find(' ') + 1,
                                                                          versionLine.size() - versionLine.find(' ') - 2)) +
                                ", ";
  // The program's own icon, not a generic one.
  EXPECT_EQ(box.ProgramIcon()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            OrbitviewIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32));
  // Two null icons would also compare equal above, so the icon must be shown to exist.
  EXPECT_FALSE(OrbitviewIcon().isNull());
  EXPECT_TRUE(box.Version()->text().startsWith(expectedStart)) << box.Version()->text().toStdString();
  EXPECT_EQ(box.Version()->text().mid(expectedStart.size()), QString::fromStdString(ProgramBuildDate()));

  const QStringList libraries = box.Libraries()->text().split('\n');
  // Stops the test here if the list is short, as the fixed indexes below would read past its end.
  ASSERT_GE(libraries.size(), 5);
  EXPECT_TRUE(libraries[0].startsWith("Orbitview image primitives "));
  EXPECT_TRUE(libraries[1].startsWith("Orbitview signal primitives "));
  EXPECT_EQ(libraries[2], QString("Qt ") + qVersion());
  EXPECT_EQ(libraries.filter("libpng ").size(), 1);
  EXPECT_EQ(libraries.filter("libjpeg").size(), 1);

  ASSERT_FALSE(box.WebSite()->text().isEmpty());
  QTest::mouseClick(box.WebSite(), Qt::LeftButton);
  EXPECT_EQ(opened, QString::fromStdString(WebAddress(box.WebSite()->text().toStdString())));
  EXPECT_TRUE(opened.startsWith("https://"));

  QTest::mouseClick(box.OkButton(), Qt::LeftButton);
  EXPECT_EQ(box.result(), QDialog::Accepted);
}
