#pragma once

// A small help viewer over the program's own pages: one page per context
// number, a contents list and a keyword index beside the page.

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

struct THelpTopic {
  int Context = 0;
  QString Title;
  QStringList Keywords;
  QString Source;  // resource path of the page
};

// The topics of the help pages, in context order.
std::vector<THelpTopic> LoadHelpTopics();

class THelpWindow : public QDialog {
  Q_OBJECT

public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows the topic of a context number; false (and the contents) when there
  // is no such topic.
  bool ShowContext(int context);
  void ShowContents();  // on the contents tab
  void ShowIndex();     // on the index tab

  int ShownContext() const { return FShownContext; }
  const std::vector<THelpTopic>& Topics() const { return FTopics; }
  QTabWidget& Navigation() { return *FNavigation; }
  QListWidget& IndexList() { return *FIndexList; }
  QLineEdit& IndexFilter() { return *FIndexFilter; }
  QTextBrowser& Browser() { return *FBrowser; }

private:
  void ShowTopic(const THelpTopic& topic);
  void FilterIndex(const QString& text);

  std::vector<THelpTopic> FTopics;
  QTabWidget* FNavigation;
  QListWidget* FContents;
  QLineEdit* FIndexFilter;
  QListWidget* FIndexList;
  QTextBrowser* FBrowser;
  int FShownContext = 0;
};
