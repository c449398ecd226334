/*
 * Edits a private copy of the overlay options and caption, with a sample picture beside the
 * controls. SetOptions stores the copy, showEvent loads it into the controls, and from then on
 * each handler writes its change into FOptions at once and asks the sample box to repaint. The
 * repaint renders a new picture from FOptions and the memo's text, so no handler draws anything
 * itself. Cancel does not restore FOptions, so the caller should take Options and EditedCaption
 * only after the dialog was accepted.
 */
#include "ui/OverlayOptionsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateTime>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "overlay/Overlay.h"
#include "picture/BMPExtImage.h"
#include "ui/PictureImage.h"

namespace {

QColor ToQColor(TColour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
TColour FromQColor(const QColor& colour) {
  return MakeColour(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

// A 24-bit picture's pixels as a Qt image that shares them.
QImage SharedImage(TExtBitmap& picture) {
  // The image owns no pixels: the picture must outlive it and keep its size meanwhile, and
  // painting on the image changes the picture. Passing RowBytes covers any padding at the row
  // ends.
  return QImage(picture.Bits(), picture.Width(), picture.Height(), picture.RowBytes(), QImage::Format_BGR888);
}

// A small square of the colour on a colour button.
void ShowSwatch(QPushButton* button, TColour colour) {
  QPixmap swatch(12, 12);
  swatch.fill(ToQColor(colour));
  button->setIcon(QIcon(swatch));
}

// Indexed by the place value when the radio buttons are made, so the order must follow the
// constants from cpHide to cpBottomRight.
const char* const PlaceNames[] = {"Hide",        "Top left",      "Top centre",  "Top right",
                                  "Bottom left", "Bottom centre", "Bottom right"};

}  // namespace

QImage OverlaySample(int width, int height, const TOverlayOptions& options, const std::string& caption,
                     TCaptionCanvasProvider* canvases) {
  // The ramp divides by width - 1, so a single column cannot be drawn.
  if (width < 2 || height < 1) return {};
  TExtBitmap sample;
  sample.SetPixelFormat(pf24bit);
  sample.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = sample.ScanLine(y);
    // All three bytes get the same value, which makes the pixel grey whatever the byte order. At
    // width 305, column 152 gives 152 * 255 / 304 = 127 and column 304 gives 255.
    for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(x * 255 / (width - 1));
  }
  {
    // The inner block ends the painter before the caption canvas opens its own on the same pixels.
    QImage image = SharedImage(sample);
    QPainter painter(&image);
    if (options.Grid) {
      // Pen width 0 is Qt's cosmetic pen, one pixel wide.
      painter.setPen(QPen(ToQColor(options.GridColour), 0));
      // Integer division places the lines: width 305 gives columns 61, 122, 183 and 244.
      for (int i = 1; i <= 4; ++i) painter.drawLine(i * width / 5, 0, i * width / 5, height - 1);
      for (int j = 1; j <= 3; ++j) painter.drawLine(0, j * height / 4, width - 1, j * height / 4);
    }
    if (options.Boundary) {
      painter.setPen(QPen(ToQColor(options.BoundaryColour), 0));
      painter.setBrush(Qt::NoBrush);
      // Drawn after the grid, so it covers the grid lines where they cross. A side of 305 gives
      // corners at 30 and 274.
      painter.drawEllipse(QRect(QPoint(width / 10, height / 10), QPoint(width * 9 / 10, height * 9 / 10)));
    }
  }
  // Without a provider, or when it gives no canvas, the sample simply has no caption. The canvas
  // is gone by the end of this statement, before the pixels are read.
  if (canvases)
    if (const auto canvas = canvases->CanvasFor(sample))
      DrawCaption(*canvas, width, height, options.Font, caption, options.TextLocation);
  // A deep copy is needed because the sample picture is destroyed on return.
  return ToQImage(sample);
}

TOverlaySampleBox::TOverlaySampleBox(TFormOverlayOptions& form, QWidget* parent) : QWidget(parent), FForm(form) {
  setFixedSize(Side, Side);
}

// Takes the memo's present text rather than FCaption, so typing and the demonstration text both
// show up in the sample.
void TOverlaySampleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, OverlaySample(width(), height(), FForm.FOptions, FForm.MemoText(), &FForm.FCanvases));
}

// The page functions create the controls that showEvent and the handlers use without null checks,
// so all three must run here. Widgets made without a parent get one when they are placed in a
// layout or tab.
TFormOverlayOptions::TFormOverlayOptions(QWidget* parent)
    : QDialog(parent),
      FPages(new QTabWidget),
      FSample(new TOverlaySampleBox(*this, nullptr)),
      FOkButton(new QPushButton("OK")),
      FCancelButton(new QPushButton("Cancel")) {
  setWindowTitle("Orbitview - Caption and  Overlay options");
  FPages->setUsesScrollButtons(false);  // all three page titles in view
  FPages->addTab(CreateTextPage(), " Text ");
  FPages->addTab(CreateTextAttributesPage(), " Text Attributes ");
  FPages->addTab(CreateLineAttributesPage(), " Line Attributes ");

  FOkButton->setDefault(true);
  connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* sampleFrame = new QFrame;
  sampleFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* sampleLayout = new QVBoxLayout(sampleFrame);
  sampleLayout->setContentsMargins(1, 1, 1, 1);
  sampleLayout->addWidget(FSample);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FOkButton);
  buttons->addWidget(FCancelButton);
  auto* right = new QVBoxLayout;
  right->addWidget(FPages, 1);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(sampleFrame, 0, Qt::AlignTop);
  layout->addLayout(right, 1);

  // QColorDialog reports a cancelled choice as an invalid colour, which becomes an empty result
  // here.
  ChooseColour = [this](const QColor& initial, const QString& title) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial, this, title);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
  };
  // QFontDialog returns the initial font when cancelled, so only the ok flag tells a choice from a
  // cancel.
  ChooseFont = [this](const QFont& initial) -> std::optional<QFont> {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this, "Caption font");
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
  };
}

QWidget* TFormOverlayOptions::CreateTextPage() {
  auto* page = new QWidget;
  FMemo = new QPlainTextEdit;
  FMemo->setObjectName("MemoCaption");
  FNote = new QLabel(DemonstrationNote);
  FNote->setWordWrap(true);
  QPalette red = FNote->palette();
  red.setColor(QPalette::WindowText, QColor(128, 0, 0));
  FNote->setPalette(red);
  connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText in showEvent also emits textChanged; without this check, filling the memo would
    // count as an edit by the user.
    if (FFillingMemo) return;
    FMemoEdited = true;
    FNote->hide();
    FSample->update();
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Caption text:"));
  layout->addWidget(FMemo, 1);
  layout->addWidget(FNote);
  return page;
}

QWidget* TFormOverlayOptions::CreateTextAttributesPage() {
  auto* page = new QWidget;
  auto* places = new QGroupBox("Text Location");
  auto* placesLayout = new QVBoxLayout(places);
  FTextLocation = new QButtonGroup(this);
  // The place value serves as the button's id, so a clicked id can be stored directly as
  // TextLocation and showEvent can find the button again from it.
  for (int place = cpHide; place <= cpBottomRight; ++place) {
    auto* button = new QRadioButton(PlaceNames[place]);
    FTextLocation->addButton(button, place);
    placesLayout->addWidget(button);
  }
  // idClicked comes from clicks and not from setChecked, so loading the options in showEvent does
  // not run this.
  connect(FTextLocation, &QButtonGroup::idClicked, this, [this](int place) {
    FOptions.TextLocation = place;
    FSample->update();
  });
  FFontButton = new QPushButton("Font...");
  FFontColourButton = new QPushButton("Text colour...");
  connect(FFontButton, &QPushButton::clicked, this, &TFormOverlayOptions::ChooseCaptionFont);
  connect(FFontColourButton, &QPushButton::clicked, this, &TFormOverlayOptions::ChooseCaptionColour);
  auto* fontButtons = new QVBoxLayout;
  fontButtons->addWidget(FFontButton);
  fontButtons->addWidget(FFontColourButton);
  fontButtons->addStretch();
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(places);
  layout->addLayout(fontButtons);
  return page;
}

QWidget* TFormOverlayOptions::CreateLineAttributesPage() {
  auto* page = new QWidget;
  FGridCheck = new QCheckBox("Grid lines");
  FBoundaryCheck = new QCheckBox("Boundary lines");
  FGridButton = new QPushButton("Grid");
  FBoundaryButton = new QPushButton("Boundary");
  // Unlike idClicked, toggled also fires when showEvent sets the box; it then writes back the
  // value just read from FOptions.
  connect(FGridCheck, &QCheckBox::toggled, this, [this](bool on) {
    FOptions.Grid = on;
    FSample->update();
  });
  connect(FBoundaryCheck, &QCheckBox::toggled, this, [this](bool on) {
    FOptions.Boundary = on;
    FSample->update();
  });
  // Passes the field itself by reference, so the chosen colour lands straight in FOptions.
  connect(FGridButton, &QPushButton::clicked, this,
          [this] { ChooseLineColour(FOptions.GridColour, "Grid line colour"); });
  connect(FBoundaryButton, &QPushButton::clicked, this,
          [this] { ChooseLineColour(FOptions.BoundaryColour, "Boundary line colour"); });
  auto* layout = new QGridLayout(page);
  layout->addWidget(FGridCheck, 0, 0);
  layout->addWidget(FGridButton, 0, 1);
  layout->addWidget(FBoundaryCheck, 1, 0);
  layout->addWidget(FBoundaryButton, 1, 1);
  layout->addWidget(new QLabel("The buttons choose the colour of each kind of line in colour pictures; "
                               "grey pictures show the lines in the contrasting shade."),
                    2, 0, 1, 2);
  // Fetches the label just placed at row 2, column 0; moving it in the grid means changing this
  // position too.
  qobject_cast<QLabel*>(layout->itemAtPosition(2, 0)->widget())->setWordWrap(true);
  // The empty row 3 takes the spare height and keeps the controls together at the top.
  layout->setRowStretch(3, 1);
  return page;
}

// Only stores the values. The controls take them over in showEvent, so a call while the dialog is
// visible leaves them as they were.
void TFormOverlayOptions::SetOptions(const TOverlayOptions& options, const std::string& caption) {
  FOptions = options;
  FCaption = caption;
}

// Tells an untouched memo from an emptied one: no edit gives nullopt, while deleting all the text
// gives an empty string. This also keeps unedited demonstration text from being returned as a
// caption.
std::optional<std::string> TFormOverlayOptions::EditedCaption() const {
  return FMemoEdited ? std::optional<std::string>(MemoText()) : std::nullopt;
}

std::string TFormOverlayOptions::MemoText() const { return FMemo->toPlainText().toStdString(); }

void TFormOverlayOptions::ShowSwatches() {
  ShowSwatch(FGridButton, FOptions.GridColour);
  ShowSwatch(FBoundaryButton, FOptions.BoundaryColour);
  ShowSwatch(FFontColourButton, FOptions.Font.Colour);
}

// Loads the stored options and caption into the controls and starts the memo as unedited.
void TFormOverlayOptions::showEvent(QShowEvent* event) {
  ShowSwatches();
  FGridCheck->setChecked(FOptions.Grid);
  FBoundaryCheck->setChecked(FOptions.Boundary);
  // button() returns null for an id no button has; the selection then stays as it was.
  if (QAbstractButton* place = FTextLocation->button(FOptions.TextLocation)) place->setChecked(true);
  FFillingMemo = true;
  if (!FCaption.empty()) {
    FMemo->setPlainText(QString::fromStdString(FCaption));
    FNote->hide();
  } else {
    // With no caption to show, the memo gets a demonstration text with the current time, and the
    // note explains that it is not used unless edited.
    FMemo->setPlainText("Orbitview image\n" +
                        QLocale().toString(QDateTime::currentDateTime(), "yyyy MMM dd  hh:mm"));
    FNote->show();
  }
  // Both flags are reset only after the memo is filled, so that later changes count as edits.
  FFillingMemo = false;
  FMemoEdited = false;
  QDialog::showEvent(event);
}

// Writes through the reference into FOptions; a cancelled choice changes nothing.
void TFormOverlayOptions::ChooseLineColour(TColour& colour, const QString& title) {
  if (const std::optional<QColor> chosen = ChooseColour(ToQColor(colour), title)) {
    colour = FromQColor(*chosen);
    ShowSwatches();
    FSample->update();
  }
}

// Takes over only the family and size of the chosen font; other attributes such as bold are not
// stored.
void TFormOverlayOptions::ChooseCaptionFont() {
  QFont initial(QString::fromStdString(FOptions.Font.Name));
  // Qt requires a point size above zero.
  initial.setPointSize(std::max(1, FOptions.Font.Size));
  if (const std::optional<QFont> chosen = ChooseFont(initial)) {
    FOptions.Font.Name = chosen->family().toStdString();
    // pointSize is -1 for a font whose size was set in pixels; the earlier size is kept then.
    if (chosen->pointSize() > 0) FOptions.Font.Size = chosen->pointSize();
    FSample->update();
  }
}

void TFormOverlayOptions::ChooseCaptionColour() {
  if (const std::optional<QColor> chosen = ChooseColour(ToQColor(FOptions.Font.Colour), "Caption colour")) {
    FOptions.Font.Colour = FromQColor(*chosen);
    ShowSwatches();
    FSample->update();
  }
}
