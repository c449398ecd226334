/*
 * Drives the overlay options dialog with simulated clicks and keystrokes, and checks the sample
 * drawing by reading single pixels. The dialog tests share one order: SetOptions loads the
 * starting choices and the caption, the dialog is shown, input is sent, and the outcome is read
 * back through Options(), EditedCaption() or result(). The last test needs no dialog: it calls
 * OverlaySample directly and compares colours at computed positions.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "UiTestHelpers.h"
#include "ui/OverlayOptionsForm.h"

namespace {

// Grid starts on and Boundary off, with different colours, so a mix-up between the two shows up in
// the checks.
TOverlayOptions SomeOptions() {
  TOverlayOptions options;
  options.Grid = true;
  options.GridColour = MakeColour(204, 0, 0);
  options.Boundary = false;
  options.BoundaryColour = MakeColour(255, 255, 0);
  options.TextLocation = cpTopRight;
  options.Font = {"DejaVu Sans", 16, MakeColour(0, 255, 255)};
  return options;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

}  // namespace

TEST(OverlayOptionsDialog, PagesAndTheDemonstrationText) {
  TFormOverlayOptions dialog;
  dialog.SetOptions(SomeOptions(), "");
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Orbitview - Caption and  Overlay options");
  ASSERT_EQ(dialog.Pages()->count(), 3);
  EXPECT_EQ(dialog.Pages()->tabText(0), " Text ");
  EXPECT_EQ(dialog.Pages()->tabText(1), " Text Attributes ");
  EXPECT_EQ(dialog.Pages()->tabText(2), " Line Attributes ");
  EXPECT_EQ(dialog.SampleBox()->size(), QSize(305, 305));

  const QStringList memo = dialog.Memo()->toPlainText().split('\n');
  // Fatal on a wrong count, because the indexing below would run past the end of the list.
  ASSERT_EQ(memo.size(), 2);
  EXPECT_EQ(memo[0], "Orbitview image");
  const QDateTime shown = QLocale().toDateTime(memo[1], "yyyy MMM dd  hh:mm");
  // secsTo returns 0 for an invalid date, so without this check an unreadable line would pass the
  // next one.
  ASSERT_TRUE(shown.isValid()) << memo[1].toStdString();
  // The text carries no seconds, so the parsed time can lag the clock by up to 59 seconds even
  // when nothing is slow; 120 leaves room for that.
  EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 120);
  EXPECT_TRUE(dialog.Note()->isVisible());
  EXPECT_EQ(dialog.Note()->text(), TFormOverlayOptions::DemonstrationNote);
  EXPECT_TRUE(dialog.GridCheck()->isChecked());
  EXPECT_FALSE(dialog.BoundaryCheck()->isChecked());
  // Button ids in the group are the text location values themselves.
  EXPECT_TRUE(dialog.TextLocation()->button(cpTopRight)->isChecked());

  // Unedited, the demonstration text never becomes the caption.
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.EditedCaption().has_value());
}

TEST(OverlayOptionsDialog, AGivenCaptionIsShownAndAnEditReplacesIt) {
  TFormOverlayOptions dialog;
  dialog.SetOptions(SomeOptions(), "NOAA 15\r\n12:00 UTC");
  ASSERT_TRUE(uitest::ShowActive(dialog));
  EXPECT_EQ(dialog.Memo()->toPlainText(), "NOAA 15\n12:00 UTC");
  EXPECT_FALSE(dialog.Note()->isVisible());
  EXPECT_FALSE(dialog.EditedCaption().has_value());

  dialog.Memo()->setFocus();
  // Typed text goes in at the cursor, so it must be at the end for " pass" to follow "UTC".
  dialog.Memo()->moveCursor(QTextCursor::End);
  QTest::keyClicks(dialog.Memo(), " pass");
  ASSERT_TRUE(dialog.EditedCaption().has_value());
  EXPECT_EQ(*dialog.EditedCaption(), "NOAA 15\n12:00 UTC pass");

  // Shown again, the memo starts unedited.
  dialog.hide();
  dialog.SetOptions(SomeOptions(), "");
  dialog.show();
  EXPECT_FALSE(dialog.EditedCaption().has_value());
  EXPECT_TRUE(dialog.Note()->isVisible());
  QTest::keyClicks(dialog.Memo(), "x");
  EXPECT_FALSE(dialog.Note()->isVisible());
}

TEST(OverlayOptionsDialog, ControlsChangeTheChoicesAndCancelledDialogsKeepThem) {
  TFormOverlayOptions dialog;
  std::vector<QString> asked;
  // Captured by reference below, so changing it between clicks changes what the next colour
  // request returns; an empty value acts as a cancel.
  std::optional<QColor> answer = QColor(10, 20, 30);
  dialog.ChooseColour = [&](const QColor&, const QString& title) {
    asked.push_back(title);
    return answer;
  };
  dialog.ChooseFont = [](const QFont& initial) {
    EXPECT_EQ(initial.family(), "DejaVu Sans");
    EXPECT_EQ(initial.pointSize(), 16);
    QFont chosen("DejaVu Serif");
    chosen.setPointSize(24);
    return std::optional<QFont>(chosen);
  };
  dialog.SetOptions(SomeOptions(), "");
  dialog.show();

  QTest::mouseClick(dialog.GridButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.Options().GridColour, MakeColour(10, 20, 30));
  answer.reset();  // the colour dialog cancelled
  QTest::mouseClick(dialog.BoundaryButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.Options().BoundaryColour, MakeColour(255, 255, 0));
  answer = QColor(1, 2, 3);
  QTest::mouseClick(dialog.FontColourButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.Options().Font.Colour, MakeColour(1, 2, 3));
  // The cancelled request counts too: grid, boundary and font colour make three.
  EXPECT_EQ(asked.size(), 3u);

  QTest::mouseClick(dialog.FontButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.Options().Font.Name, "DejaVu Serif");
  EXPECT_EQ(dialog.Options().Font.Size, 24);

  // Each click toggles, so Boundary goes from false to true and Grid from true to false.
  dialog.BoundaryCheck()->click();
  dialog.GridCheck()->click();
  EXPECT_TRUE(dialog.Options().Boundary);
  EXPECT_FALSE(dialog.Options().Grid);
  dialog.TextLocation()->button(cpBottomCentre)->click();
  EXPECT_EQ(dialog.Options().TextLocation, cpBottomCentre);

  QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(OverlayOptionsDialog, SampleBoxDrawsTheRampTheLinesAndTheCaption) {
  TOverlayOptions options = SomeOptions();
  options.Boundary = true;
  // With the text hidden, no canvas provider is passed.
  options.TextLocation = cpHide;
  const QImage plain = OverlaySample(305, 305, options, "", nullptr);
  ASSERT_EQ(plain.size(), QSize(305, 305));
  // The ramp: away from every line, column x is grey x * 255 / 304.
  for (const int x : {0, 100, 200, 304}) {
    // Integer division rounds down: column 100 gives 25500 / 304 = 83, and column 304 gives
    // exactly 255.
    const int grey = x * 255 / 304;
    EXPECT_EQ(At(plain, x, 5), QColor(grey, grey, grey)) << x;
  }
  const QColor grid(204, 0, 0), boundary(255, 255, 0);
  // Vertical lines fall at x = 61, 122, 183 and 244, clear of the ramp columns sampled above.
  for (const int i : {1, 2, 3, 4}) EXPECT_EQ(At(plain, i * 305 / 5, 5), grid) << i;
  for (const int j : {1, 2, 3}) EXPECT_EQ(At(plain, 5, j * 305 / 4), grid) << j;
  EXPECT_EQ(At(plain, 152, 30), boundary);   // the ellipse's top, on the tenth-inset rectangle
  // Row 152 is also the middle grid line (2 * 305 / 4), so yellow here means the boundary is drawn
  // over the grid.
  EXPECT_EQ(At(plain, 30, 152), boundary);   // its left

  options.Grid = false;
  options.Boundary = false;
  const QImage bare = OverlaySample(305, 305, options, "", nullptr);
  // This pixel held a grid line and the next one the boundary; with both off, the ramp shows
  // through as 51 and 127.
  EXPECT_EQ(At(bare, 61, 5), QColor(61 * 255 / 304, 61 * 255 / 304, 61 * 255 / 304));
  EXPECT_EQ(At(bare, 152, 30), QColor(152 * 255 / 304, 152 * 255 / 304, 152 * 255 / 304));

  // The caption at the top left, in its colour over a grey shadow.
  TQtCaptionCanvasProvider canvases;
  options.TextLocation = cpTopLeft;
  const QImage captioned = OverlaySample(305, 305, options, "Orbitview image", &canvases);
  int inColour = 0;
  // Only exact matches count, so blended edge pixels and the shadow are left out. The scan starts
  // at x = 30, a tenth of 305 rounded down.
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 305; ++x) inColour += At(captioned, x, y) == QColor(0, 255, 255);
  EXPECT_GT(inColour, 20);
  EXPECT_NE(At(captioned, 5, 5), QColor(0, 255, 255));  // starts a tenth of the width in
}
