#pragma once

// The gallery of a decoded archive in a dock beside the picture: the list of
// its index.json (every recording with its time, transmission and status),
// and the pictures of the pass chosen in it. It only reads the archive's
// files; the decoding window's state is not touched.

#include <QDockWidget>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QListWidget;
class QTabWidget;

class TArchiveDock : public QDockWidget {
  Q_OBJECT
public:
  explicit TArchiveDock(QWidget* parent = nullptr);

  // Reads the archive's index.json; false (with the reason in Problem())
  // when it is missing or no archive index.
  bool OpenIndex(const QString& indexFile);
  const QString& Problem() const { return FProblem; }

  // Shows the pictures of the row-th recording of the list.
  void ShowPass(int row);

  QListWidget* PassList() const { return FList; }
  QTabWidget* Pictures() const { return FPictures; }

private:
  struct TPass {
    QString Path, Status, Reason;
    QStringList Files, Kinds;  // relative to the archive's folder
  };

  QString FFolder;  // the archive's output folder
  std::vector<TPass> FPasses;
  QListWidget* FList = nullptr;
  QLabel* FSummary = nullptr;
  QTabWidget* FPictures = nullptr;
  QString FProblem;
};
