/*
 * Reads the built-in help pages into a sorted topic list and shows them in a browser beside a
 * contents list and a keyword index. The constructor turns the topics into list items that carry
 * the page's context number as user data. Choosing an item calls ShowContext, which finds the
 * topic and lets ShowTopic load the page. FShownContext follows the page in the browser, links
 * included; ShowContents and ShowIndex take 0 as no page yet and then open the first topic.
 */
#include "ui/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Pages are built into the program: "<context>.html".
constexpr const char* HelpFolder = ":/help";

// Returns the pattern's first capture group, so a pattern needs one. The dot also matches line
// breaks and simplified() turns them into single spaces, so a title may run over several lines. No
// match gives an empty string.
QString Match(const QString& text, const QString& pattern) {
  const QRegularExpressionMatch match =
      QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::DotMatchesEverythingOption)
          .match(text);
  return match.hasMatch() ? match.captured(1).simplified() : QString();
}
}  // namespace

// The pages are in the static ui library: its resources must be registered
// by hand (the linker keeps nothing that nobody calls).
static void RegisterHelpPages() {
  // The static local makes the registration run once, however often topics are loaded.
  // Q_INIT_RESOURCE declares a function where it is used and does not work inside a namespace, so
  // this helper stays outside the unnamed one.
  static const bool registered = [] {
    Q_INIT_RESOURCE(HelpPages);
    return true;
  }();
  (void)registered;
}

std::vector<THelpTopic> LoadHelpTopics() {
  RegisterHelpPages();
  std::vector<THelpTopic> topics;
  const QDir folder(HelpFolder);
  for (const QString& name : folder.entryList({"*.html"}, QDir::Files)) {
    bool number = false;
    // The file name is the context number: "120.html" gives 120, while "index.html" does not
    // convert and is skipped.
    const int context = QFileInfo(name).completeBaseName().toInt(&number);
    if (!number) continue;
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    THelpTopic topic;
    topic.Context = context;
    topic.Title = Match(text, "<title>(.*?)</title>");
    // A content of "zoom, pan" is split at the comma and trimmed to the keywords "zoom" and "pan".
    // The pattern expects the name attribute before content; a page without a match adds nothing
    // to the index.
    for (const QString& keyword :
         Match(text, "<meta\\s+name=\"keywords\"\\s+content=\"(.*?)\"").split(',', Qt::SkipEmptyParts))
      topic.Keywords << keyword.trimmed();
    // Turns the resource path ":/help/120.html" into the URL form "qrc:/help/120.html" that the
    // browser's source takes.
    topic.Source = "qrc" + folder.filePath(name);
    topics.push_back(topic);
  }
  // This order is also that of the contents list, and it makes the lowest number the front topic,
  // which serves as the start page.
  std::sort(topics.begin(), topics.end(),
            [](const THelpTopic& a, const THelpTopic& b) { return a.Context < b.Context; });
  return topics;
}

THelpWindow::THelpWindow(QWidget* parent)
    : QDialog(parent),
      FTopics(LoadHelpTopics()),
      FNavigation(new QTabWidget),
      FContents(new QListWidget),
      FIndexFilter(new QLineEdit),
      FIndexList(new QListWidget),
      FBrowser(new QTextBrowser) {
  setWindowTitle("Orbitview Help");
  resize(760, 520);

  for (const THelpTopic& topic : FTopics) {
    auto* item = new QListWidgetItem(topic.Title, FContents);
    item->setData(Qt::UserRole, topic.Context);
  }
  // The index: every keyword of every page, sorted, each naming its page.
  std::vector<std::pair<QString, int>> entries;
  for (const THelpTopic& topic : FTopics)
    for (const QString& keyword : topic.Keywords) entries.emplace_back(keyword, topic.Context);
  // Case is ignored, so "Zoom" and "zoom" stand together. A keyword found on several pages keeps
  // one entry for each, in no fixed order among themselves.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  for (const auto& [keyword, context] : entries) {
    auto* item = new QListWidgetItem(keyword, FIndexList);
    item->setData(Qt::UserRole, context);
  }

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(4, 4, 4, 4);
  FIndexFilter->setPlaceholderText("Type a keyword");
  indexLayout->addWidget(FIndexFilter);
  indexLayout->addWidget(FIndexList);
  FNavigation->addTab(FContents, "Contents");
  FNavigation->addTab(indexPage, "Index");

  FBrowser->setOpenLinks(true);
  FBrowser->setSearchPaths({HelpFolder});
  auto* splitter = new QSplitter;
  splitter->addWidget(FNavigation);
  splitter->addWidget(FBrowser);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 540});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter);

  auto open = [this](QListWidgetItem* item) {
    if (item) ShowContext(item->data(Qt::UserRole).toInt());
  };
  // Depending on the platform a click may send both signals; the second call just shows the same
  // page again.
  connect(FContents, &QListWidget::itemActivated, this, open);
  connect(FContents, &QListWidget::itemClicked, this, open);
  connect(FIndexList, &QListWidget::itemActivated, this, open);
  connect(FIndexList, &QListWidget::itemClicked, this, open);
  connect(FIndexFilter, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
  // Enter opens the first entry the filter has left visible, and does nothing when none is left.
  connect(FIndexFilter, &QLineEdit::returnPressed, this, [this, open] {
    for (int i = 0; i < FIndexList->count(); ++i)
      if (!FIndexList->item(i)->isHidden()) return open(FIndexList->item(i));
  });
  // Links followed inside the browser bypass ShowTopic, so the number is read back from the page's
  // file name. A page without a number leaves the old one standing.
  connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    bool number = false;
    const int context = QFileInfo(url.path()).completeBaseName().toInt(&number);
    if (number) FShownContext = context;
  });
}

// setCurrentRow() only moves the selection; it sends neither itemClicked nor itemActivated, so
// marking the row does not come back here through ShowContext.
void THelpWindow::ShowTopic(const THelpTopic& topic) {
  FBrowser->setSource(QUrl(topic.Source));
  FShownContext = topic.Context;
  for (int i = 0; i < FContents->count(); ++i)
    if (FContents->item(i)->data(Qt::UserRole).toInt() == topic.Context)
      FContents->setCurrentRow(i);
}

// An unknown context still brings up the window, at the contents, and the false result tells the
// caller that the page was not found.
bool THelpWindow::ShowContext(int context) {
  const auto found = std::find_if(FTopics.begin(), FTopics.end(),
                                  [&](const THelpTopic& t) { return t.Context == context; });
  if (found == FTopics.end()) {
    ShowContents();
    return false;
  }
  ShowTopic(*found);
  show();
  raise();
  activateWindow();
  return true;
}

void THelpWindow::ShowContents() {
  FNavigation->setCurrentIndex(0);
  // Loads the first topic only when no page has been shown, so that a reader who returns finds the
  // page last read.
  if (FShownContext == 0 && !FTopics.empty()) ShowTopic(FTopics.front());
  show();
  raise();
}

void THelpWindow::ShowIndex() {
  FNavigation->setCurrentIndex(1);
  if (FShownContext == 0 && !FTopics.empty()) ShowTopic(FTopics.front());
  show();
  raise();
  // Comes after the window is shown, so that a keyword can be typed at once.
  FIndexFilter->setFocus();
}

void THelpWindow::FilterIndex(const QString& text) {
  for (int i = 0; i < FIndexList->count(); ++i) {
    QListWidgetItem* item = FIndexList->item(i);
    // Matches from the start of the keyword: " zo" keeps "Zoom" but hides "Auto zoom". Clearing
    // the filter brings every entry back.
    item->setHidden(!item->text().startsWith(text.trimmed(), Qt::CaseInsensitive));
  }
}
