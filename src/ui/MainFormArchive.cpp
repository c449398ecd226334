// File, Open archive…: an archive decoded by "orbitview --archive" shown in
// a dock of its own beside the picture.

#include <QFileDialog>
#include <QMessageBox>

#include "ui/ArchiveDock.h"
#include "ui/MainForm.h"

void TFormMain::OpenArchiveCommand() {
  const QString index = QFileDialog::getOpenFileName(this, "Open archive", QString(),
                                                     "Archive index (index.json);;All files (*)");
  if (!index.isEmpty()) OpenArchive(index);
}

void TFormMain::OpenArchive(const QString& indexFile) {
  if (!FArchiveDock) {
    FArchiveDock = new TArchiveDock(this);
    addDockWidget(Qt::RightDockWidgetArea, FArchiveDock);
  }
  if (!FArchiveDock->OpenIndex(indexFile)) {
    QMessageBox::warning(this, "Open archive", FArchiveDock->Problem());
    return;
  }
  FArchiveDock->show();
  FArchiveDock->raise();
}
