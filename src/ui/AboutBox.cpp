/*
 * Builds a dialog whose constructors run from base to derived and append their labels to one
 * shared column, so the inheritance order is the order of the rows. Most texts are filled in only
 * when the dialog is shown, and each showEvent calls the one of the class below it. A click on the
 * web-site label is caught by an event filter and goes out through the replaceable OpenAddress
 * function.
 */
#include "ui/AboutBox.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "controller/AboutText.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The child widgets start without a parent; adding them to the layouts below makes them children
// of the panel or the dialog, which then deletes them.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent),
      FProgramIcon(new QLabel),
      FProductName(new QLabel),
      FVersion(new QLabel),
      FCopyright(new QLabel),
      FComments(new QLabel),
      FOkButton(new QPushButton("OK")),
      FPanelLayout(new QVBoxLayout) {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  FComments->setWordWrap(true);
  FProgramIcon->setFixedSize(48, 48);
  FProgramIcon->setScaledContents(true);
  FProgramIcon->setAlignment(Qt::AlignTop);
  FOkButton->setDefault(true);
  connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* panel = new QFrame;
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panelRow = new QHBoxLayout(panel);
  panelRow->addWidget(FProgramIcon, 0, Qt::AlignTop);
  panelRow->addLayout(FPanelLayout, 1);
  for (QLabel* label : {FProductName, FVersion, FCopyright, FComments}) FPanelLayout->addWidget(label);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addWidget(FOkButton, 0, Qt::AlignHCenter);
}

TAboutBoxQMR::TAboutBoxQMR(QWidget* parent) : TAboutBox(parent), FWebSite(new QLabel) {
  QFont bold = ProductName()->font();
  bold.setBold(true);
  ProductName()->setFont(bold);
  Comments()->setWordWrap(false);
  Comments()->setText(AboutComments);
  FWebSite->setAlignment(Qt::AlignRight);
  FWebSite->setCursor(Qt::PointingHandCursor);
  QFont underlined = FWebSite->font();
  underlined.setUnderline(true);
  FWebSite->setFont(underlined);
  QPalette palette = FWebSite->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
  FWebSite->setPalette(palette);
  // A QLabel has no clicked signal, so the dialog watches the label's events itself; without the
  // filter the styled text would not react.
  FWebSite->installEventFilter(this);
  PanelLayout()->addWidget(FWebSite);
  OpenAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
}

void TAboutBoxQMR::showEvent(QShowEvent* event) {
  setWindowTitle(Q(AboutCaption(AboutProductName)));
  ProgramIcon()->setPixmap(OrbitviewIcon().pixmap(48, 48));
  ProductName()->setText(AboutProductName);
  Version()->setText(Q(VersionLabel(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
                                    ProgramVersionText(), ProgramBuildDate())));
  Copyright()->setText("Copyright \u00a9 Quillmoor");
  FWebSite->setText(AboutWebSite);
  // Without a screen the pointer is null and the box is not moved. On a free area of 1920 x 1040
  // at the origin, a 389 x 229 box gets its corner at (959 - 194, 519 - 114) = (765, 405).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  TAboutBox::showEvent(event);
}

bool TAboutBoxQMR::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWebSite && event->type() == QEvent::MouseButtonRelease) {
    const QString address = Q(WebAddress(FWebSite->text().toStdString()));
    // An empty address opens nothing; OpenAddress is tested because calling an empty std::function
    // throws.
    if (!address.isEmpty() && OpenAddress) OpenAddress(address);
    return true;
  }
  return TAboutBox::eventFilter(watched, event);
}

TAboutBoxQMR1::TAboutBoxQMR1(QWidget* parent) : TAboutBoxQMR(parent), FLibraries(new QLabel) {
  resize(DesignWidth, DesignHeight);  // the layout enlarges it when the texts need more
  FLibraries->setWordWrap(false);  // one library a line; the layout makes room for all
  PanelLayout()->addWidget(FLibraries);
  PanelLayout()->addStretch();
}

std::vector<std::string> TAboutBoxQMR1::LinkedLibraries() {
  // qVersion() reports the Qt library loaded at run time, not the headers compiled against.
  return AboutLibraries({std::string("Qt ") + qVersion()});
}

void TAboutBoxQMR1::showEvent(QShowEvent* event) {
  TAboutBoxQMR::showEvent(event);
  FLibraries->setText(Q(LibraryLabel(LinkedLibraries())));
  // The designed size holds two library lines; the box grows for the rest.
  const QSize least = minimumSizeHint();
  // Each side is taken separately: a hint of 420 x 200 gives 420 x 229. The texts are set first
  // because the hint depends on them.
  resize(std::max(DesignWidth, least.width()), std::max(DesignHeight, least.height()));
}
