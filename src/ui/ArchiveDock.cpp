/*
 * Turns an archive's JSON index into a list of recordings and shows the pictures of the one
 * selected. OpenIndex fills FPasses and the list widget in step, so a list row is also the index
 * into FPasses. Selecting a row runs ShowPass, which loads that recording's pictures from disk at
 * that moment, resolving their paths against the folder of the index.
 */
#include "ui/ArchiveDock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// "2024-05-01 12:34 UTC  NOAA APT  2024/05/pass.wav", and the status for a
// failure.
QString RowText(const QJsonObject& recording) {
  QString time = recording.value("time").toString();
  if (time.isEmpty()) {
    time = "time unknown";
  } else {
    // No time zone is converted, so the index must already hold UTC: "2024-05-01T12:34:56Z" is cut
    // to 16 characters and becomes "2024-05-01 12:34 UTC".
    time = time.left(16).replace('T', ' ') + " UTC";
  }
  QString text = time + "  " + recording.value("recognised").toString("not analysed") + "  " +
                 recording.value("path").toString();
  const QString status = recording.value("status").toString();
  if (status != "written" && status != "decoded") text += "  [" + status + "]";
  return text;
}

}  // namespace

TArchiveDock::TArchiveDock(QWidget* parent) : QDockWidget("Archive", parent) {
  setObjectName("ArchiveDock");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  FSummary = new QLabel(body);
  FSummary->setWordWrap(true);
  layout->addWidget(FSummary);
  auto* split = new QSplitter(Qt::Vertical, body);
  FList = new QListWidget(split);
  FList->setObjectName("ArchivePassList");
  FPictures = new QTabWidget(split);
  FPictures->setObjectName("ArchivePictures");
  split->addWidget(FList);
  split->addWidget(FPictures);
  split->setStretchFactor(1, 2);
  layout->addWidget(split);
  setWidget(body);
  connect(FList, &QListWidget::currentRowChanged, this, &TArchiveDock::ShowPass);
}

bool TArchiveDock::OpenIndex(const QString& indexFile) {
  QFile file(indexFile);
  if (!file.open(QIODevice::ReadOnly)) {
    FProblem = indexFile + " cannot be read: " + file.errorString();
    return false;
  }
  const QJsonObject index = QJsonDocument::fromJson(file.readAll()).object();
  // Text that is not valid JSON arrives here as an empty object and fails this test too. Both
  // failure returns come before any change to the list, so an archive opened earlier stays on
  // show.
  if (!index.contains("index_version") || !index.value("recordings").isArray()) {
    FProblem = indexFile + " is no archive index (index.json of orbitview --archive).";
    return false;
  }
  FProblem.clear();
  FFolder = QFileInfo(indexFile).absolutePath();
  FPasses.clear();
  // Keeps currentRowChanged from calling ShowPass while the list and FPasses are out of step.
  FList->blockSignals(true);
  FList->clear();
  FPictures->clear();
  int failed = 0;
  for (const QJsonValue& value : index.value("recordings").toArray()) {
    const QJsonObject recording = value.toObject();
    TPass pass;
    pass.Path = recording.value("path").toString();
    pass.Status = recording.value("status").toString();
    pass.Reason = recording.value("reason").toString();
    for (const QJsonValue& f : recording.value("files").toArray()) {
      // Path and kind are appended in pairs, even when one is missing, because ShowPass reads both
      // lists with the same index.
      pass.Files << f.toObject().value("path").toString();
      pass.Kinds << f.toObject().value("kind").toString();
    }
    // The same test as in RowText, so the failed count matches the rows that carry a bracketed
    // status; a missing status counts as failed.
    if (pass.Status != "written" && pass.Status != "decoded") ++failed;
    FList->addItem(RowText(recording));
    FPasses.push_back(std::move(pass));
  }
  FList->blockSignals(false);
  FSummary->setText(QString("%1: %2 recordings, %3 failed")
                        .arg(QDir::toNativeSeparators(FFolder))
                        .arg(FPasses.size())
                        .arg(failed));
  setWindowTitle("Archive - " + QFileInfo(FFolder).fileName());
  return true;
}

void TArchiveDock::ShowPass(int row) {
  FPictures->clear();
  // The list reports row -1 when it has no current item.
  if (row < 0 || row >= int(FPasses.size())) return;
  const TPass& pass = FPasses[size_t(row)];
  if (pass.Files.isEmpty()) {
    auto* reason = new QLabel(pass.Status + ": " + pass.Reason, FPictures);
    reason->setWordWrap(true);
    FPictures->addTab(reason, "no pictures");
    return;
  }
  for (int i = 0; i < pass.Files.size(); ++i) {
    auto* picture = new QLabel;
    // The pixmap must be set before setWidget below, which sizes the label from its size hint; a
    // label still empty then would stay too small. A file that cannot be loaded gives a null
    // pixmap and a blank tab.
    picture->setPixmap(QPixmap(QDir(FFolder).filePath(pass.Files[i])));
    auto* scroll = new QScrollArea(FPictures);
    scroll->setWidget(picture);
    FPictures->addTab(scroll, pass.Kinds[i]);
  }
}
