#pragma once

// The about box, in three layers: the plain box (icon, product name, version,
// legal notice, comments, OK), the maker's box (bold product name, the
// program's version information, a web-site link) and the wide box that
// also lists the libraries the program is linked with.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* ProgramIcon() const { return FProgramIcon; }
  QLabel* ProductName() const { return FProductName; }
  QLabel* Version() const { return FVersion; }
  QLabel* Copyright() const { return FCopyright; }
  QLabel* Comments() const { return FComments; }
  QPushButton* OkButton() const { return FOkButton; }

protected:
  // The sunken panel's column of labels, for the layers above to extend.
  class QVBoxLayout* PanelLayout() const { return FPanelLayout; }

private:
  QLabel* FProgramIcon;
  QLabel* FProductName;
  QLabel* FVersion;
  QLabel* FCopyright;
  QLabel* FComments;
  QPushButton* FOkButton;
  QVBoxLayout* FPanelLayout;
};

class TAboutBoxQMR : public TAboutBox {
  Q_OBJECT
public:
  explicit TAboutBoxQMR(QWidget* parent = nullptr);

  QLabel* WebSite() const { return FWebSite; }
  // How a clicked address is opened; the system's default handler unless
  // replaced (tests).
  std::function<void(const QString& address)> OpenAddress;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* FWebSite;
};

class TAboutBoxQMR1 : public TAboutBoxQMR {
  Q_OBJECT
public:
  static constexpr int DesignWidth = 389, DesignHeight = 229;  // client pixels

  explicit TAboutBoxQMR1(QWidget* parent = nullptr);

  QLabel* Libraries() const { return FLibraries; }
  // The image and signal primitive layers, Qt and the file libraries, each
  // "name version".
  static std::vector<std::string> LinkedLibraries();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QLabel* FLibraries;
};
