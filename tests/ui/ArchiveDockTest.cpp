// The archive's dock: File, "Open archive…" reads an index.json written by
// the archive runner and lists every recording; choosing a pass shows its
// pictures, a failure its reason; a file that is no index is refused.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <fstream>

#include "WindowFixture.h"
#include "archive/ArchiveIndex.h"
#include "ui/ArchiveDock.h"

namespace {

// An archive's output folder with one decoded pass (two pictures of known
// sizes) and one failure, and its index as the runner writes it.
std::filesystem::path MakeArchive(const testsupport::TempDir& dir) {
  const std::filesystem::path out = dir / "gallery";
  std::filesystem::create_directories(out / "2024 May");
  QImage main(208, 40, QImage::Format_Grayscale8);
  main.fill(128);
  main.save(QString::fromStdString((out / "2024 May" / "pass.wav.jpg").string()));
  QImage colour(104, 40, QImage::Format_RGB32);
  colour.fill(Qt::red);
  colour.save(QString::fromStdString((out / "2024 May" / "pass.wav-c.jpg").string()));
  TArchiveEntry pass;
  pass.Source = "2024 May/pass.wav";
  pass.Recognised = "NOAA APT";
  pass.Time = 1714566896;
  pass.Status = "written";
  pass.Files = {{"2024 May/pass.wav.jpg", "main"}, {"2024 May/pass.wav-c.jpg", "false-colour"}};
  TArchiveEntry failure;
  failure.Source = "broken.wav";
  failure.Status = "unreadable-source";
  failure.Reason = "broken.wav cannot be read as a recording";
  std::ofstream(out / "index.json") << IndexJson({pass, failure});
  return out / "index.json";
}

TEST(ArchiveDock, ListsTheRecordingsAndShowsAPassPictures) {
  testsupport::TempDir dir;
  const std::filesystem::path index = MakeArchive(dir);
  TArchiveDock dock;
  ASSERT_TRUE(dock.OpenIndex(QString::fromStdString(index.string()))) << dock.Problem().toStdString();
  ASSERT_EQ(dock.PassList()->count(), 2);
  EXPECT_EQ(dock.PassList()->item(0)->text(), "2024-05-01 12:34 UTC  NOAA APT  2024 May/pass.wav");
  EXPECT_TRUE(dock.PassList()->item(1)->text().endsWith("broken.wav  [unreadable-source]"));

  dock.PassList()->setCurrentRow(0);
  ASSERT_EQ(dock.Pictures()->count(), 2);
  EXPECT_EQ(dock.Pictures()->tabText(0), "main");
  EXPECT_EQ(dock.Pictures()->tabText(1), "false-colour");
  const auto* shown = qobject_cast<QLabel*>(qobject_cast<QScrollArea*>(dock.Pictures()->widget(1))->widget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pixmap().size(), QSize(104, 40));

  dock.PassList()->setCurrentRow(1);
  ASSERT_EQ(dock.Pictures()->count(), 1);
  const auto* reason = qobject_cast<QLabel*>(dock.Pictures()->widget(0));
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->text(), "unreadable-source: broken.wav cannot be read as a recording");
}

TEST(ArchiveDock, AFileThatIsNoIndexIsRefused) {
  testsupport::TempDir dir;
  std::ofstream(dir / "report.json") << "{\"report_version\": 1}";
  TArchiveDock dock;
  EXPECT_FALSE(dock.OpenIndex(QString::fromStdString((dir / "report.json").string())));
  EXPECT_TRUE(dock.Problem().endsWith("is no archive index (index.json of orbitview --archive)."));
  EXPECT_FALSE(dock.OpenIndex(QString::fromStdString((dir / "missing.json").string())));
}

// The window: the item comes last in the File menu, behind a separator, and
// opens the dock.
TEST(ArchiveDock, TheFileMenuOpensAnArchiveInADock) {
  uitest::TWindowFixture f;
  auto* file = f.form->findChild<QMenu*>("MenuFile");
  ASSERT_NE(file, nullptr);
  const QList<QAction*> items = file->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items.back()->objectName(), "MenuFileOpenArchive");
  EXPECT_EQ(items.back()->text(), "Open archive…");
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());

  EXPECT_EQ(f.form->ArchiveDock(), nullptr);
  f.form->OpenArchive(QString::fromStdString(MakeArchive(f.dir).string()));
  ASSERT_NE(f.form->ArchiveDock(), nullptr);
  EXPECT_TRUE(f.form->ArchiveDock()->isVisible());
  EXPECT_EQ(f.form->ArchiveDock()->PassList()->count(), 2);
}

}  // namespace
