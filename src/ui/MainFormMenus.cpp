// The main window's menus: their items with the exact captions, each
// connected to its controller command, and the ticks that follow the
// controller's settings and options.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"
#include "ui/PictureView.h"

namespace {
// fromStdString reads the bytes as UTF-8, so a colour map name with characters outside ASCII has
// to be stored in that encoding.
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

// Builds a checkable item whose command is a TOptionCommands member taking the new state. The
// action is returned so that the caller can add a tooltip and pair it with a getter in FToggles;
// without that pair SyncMenus would not update its tick.
QAction* TFormMain::AddToggle(QMenu* menu, const QString& caption, const char* name,
                              TOptionEffect (TOptionCommands::*command)(bool)) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setCheckable(true);
  // Qt flips the tick before it emits triggered, so checked is already the new state. triggered
  // comes from a user's choice and not from setChecked, which lets SyncMenus set ticks without
  // running commands. The inner lambda captures by value and so depends on no local of this call;
  // the TOptionEffect it gets back is dropped.
  connect(action, &QAction::triggered, this,
          [this, command](bool checked) { Command([this, command, checked] { (FController->Commands().*command)(checked); }); });
  return action;
}

// Makes one choice of an exclusive group but connects nothing: the caller attaches the command,
// because the arguments differ between rates, sensors, colour maps and codes.
QAction* TFormMain::AddRadio(QMenu* menu, QActionGroup* group, const QString& caption,
                             const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setCheckable(true);
  // A QActionGroup is exclusive by default, so ticking this item unticks the one chosen before.
  group->addAction(action);
  return action;
}

// Builds a submenu in which a caption's position is its code: the same number goes to the command,
// ends the object name and indexes the returned vector. "MenuGamma" with four captions gives
// MenuGamma0 to MenuGamma3, and choosing the third, "Medium  (2.2)", calls SetGammaCorrect(2).
// Reordering captions or inserting one in the middle therefore changes what the items do.
std::vector<QAction*> TFormMain::AddCodeItems(
    QMenu* menu, const QString& caption, const QString& name, const QStringList& captions,
    TOptionEffect (TOptionCommands::*command)(int32_t)) {
  QMenu* submenu = menu->addMenu(caption);
  submenu->setObjectName(name);
  // The window is the group's parent and deletes it; the local pointer may go once the items have
  // joined.
  auto* group = new QActionGroup(this);
  std::vector<QAction*> items;
  for (int32_t code = 0; code < int32_t(captions.size()); ++code) {
    // The Latin-1 buffer is a temporary that lives until the end of this statement. That is long
    // enough, since setObjectName makes its own copy of the name.
    QAction* action = AddRadio(submenu, group, captions[code],
                               (name + QString::number(code)).toLatin1().constData());
    connect(action, &QAction::triggered, this,
            [this, command, code] { Command([this, command, code] { (FController->Commands().*command)(code); }); });
    items.push_back(action);
  }
  return items;
}

// The call order is the order of the menus in the bar. FController must exist by now, because the
// Options menu reads its colour maps and keeps references to its options and settings.
void TFormMain::CreateMenus() {
  CreateFileMenu();
  CreateOptionsMenu();
  CreateHelpMenu();
}

void TFormMain::CreateFileMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("MenuFile");
  QAction* open = file->addAction("&Open...", this, &TFormMain::OpenCommand);
  open->setObjectName("MenuFileOpen");
  open->setShortcut(QKeySequence::Open);
  FSaveAction = file->addAction("&Save", this, &TFormMain::SaveCommand);
  FSaveAction->setObjectName("MenuFileSave");
  FSaveAction->setShortcut(QKeySequence::Save);
  FSaveAsAction = file->addAction("Save &As...", this, &TFormMain::SaveAsCommand);
  FSaveAsAction->setObjectName("MenuFileSaveAs");
  // Save and Save As start greyed out; their actions are kept in members so that they can be
  // enabled later.
  FSaveAction->setEnabled(false);
  FSaveAsAction->setEnabled(false);
  file->addSeparator();
  // Leaving through QWidget::close sends the same close event as the window's own close button, so
  // both ways out pass through one handler.
  QAction* exit = file->addAction("E&xit", this, &QWidget::close);
  exit->setObjectName("MenuFileExit");
  file->addSeparator();
  FRecentMenu = file->addMenu("&Recent files");
  FRecentMenu->setObjectName("MenuRecentFiles");
  // Must follow the creation of FRecentMenu, the submenu it fills.
  UpdateRecentMenu();
  file->addSeparator();
  QAction* archive = file->addAction("Open archive…", this, &TFormMain::OpenArchiveCommand);
  archive->setObjectName("MenuFileOpenArchive");
}

// Adds the items in display order and records, for those with a tick, what SyncMenus needs to set
// it: a getter in FToggles, or a vector of items found by rate, index or code.
void TFormMain::CreateOptionsMenu() {
  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("MenuOptions");
  auto& c = *FController;
  // The getters below capture o and s by reference, so a later SyncMenus sees current values and
  // not those from menu creation. This relies on Options() and Settings() returning references to
  // objects that stay in place as long as the menus are used.
  const auto& o = c.Options();
  const auto& s = c.Settings();

  FToggles.push_back({AddToggle(options, "Input &filter", "MenuInputFilter",
                                &TOptionCommands::SetInputFilter),
                      [&o] { return o.InputFilter; }});

  QMenu* rates = options->addMenu("Sampling frequency");
  rates->setObjectName("MenuSamplingFrequency");
  auto* rateGroup = new QActionGroup(this);
  // Fifteen fixed rates, 10990 to 11060 Hz in steps of 5. The nominal 11025 is 10990 + 7 * 5, the
  // eighth and middle item.
  for (int32_t rate = 10990; rate <= 11060; rate += 5) {
    const QString caption = rate == 11025 ? QString("11025 Hz (nominal)")
                                          : QString("%1 Hz").arg(rate);
    QAction* item = AddRadio(rates, rateGroup, caption,
                             QString("MenuRate%1").arg(rate).toLatin1().constData());
    connect(item, &QAction::triggered, this, [this, rate] { Command([this, rate] { FController->Commands().SetSampleRate(rate); }); });
    // The rate is stored beside its item so that SyncMenus can compare it with the rate in the
    // settings.
    FRateItems.emplace_back(item, rate);
  }
  // Shares the group with the fixed rates but stays out of FRateItems: SyncMenus ticks it when
  // none of those matches.
  FUserRateItem = AddRadio(rates, rateGroup, "User...", "MenuRateUser");
  connect(FUserRateItem, &QAction::triggered, this, &TFormMain::ChooseUserSampleRate);

  QMenu* sensors = options->addMenu("NOAA sensor model");
  sensors->setObjectName("MenuSensorModel");
  auto* sensorGroup = new QActionGroup(this);
  // The row order is tied to SyncMenus, which finds models 1 to 3 at index model - 1 and the
  // Quorum variant at index 3. Both NOAA 14 rows pass model 2 and differ in the quorum flag alone.
  const struct {
    const char* caption;
    const char* name;
    int32_t model;
    bool quorum;
  } sensorItems[] = {{"NOAA 12", "MenuNoaa12", 1, false},
                     {"NOAA 14", "MenuNoaa14", 2, false},
                     {"NOAA 15", "MenuNoaa15", 3, false},
                     {"NOAA 14 - Quorum", "MenuNoaa14Quorum", 2, true}};
  for (const auto& item : sensorItems) {
    QAction* action = AddRadio(sensors, sensorGroup, item.caption, item.name);
    // The table is local to this function, so the connected lambda takes copies of the two values;
    // a reference to the row would dangle once the menus are built.
    const int32_t model = item.model;
    const bool quorum = item.quorum;
    connect(action, &QAction::triggered, this,
            [this, model, quorum] { Command([this, model, quorum] { FController->Commands().SetSensorModel(model, quorum); }); });
    FSensorItems.push_back(action);
  }

  FToggles.push_back({AddToggle(options, "Geostationary", "MenuGeostationary",
                                &TOptionCommands::SetGeostationary),
                      [&o] { return o.Geostationary; }});
  FToggles.push_back({AddToggle(options, "Tape input", "MenuTapeInput",
                                &TOptionCommands::SetTapeInput),
                      [&o] { return o.TapeInput; }});
  options->addSeparator();
  FToggles.push_back({AddToggle(options, "Auto &black level", "MenuAutoBlack",
                                &TOptionCommands::SetAutoBlack),
                      [&o] { return o.AutoBlack; }});

  FSharpenItems = AddCodeItems(options, "&Sharpen image", "MenuSharpen",
                               {"None", "Sharpen", "Sharpen more"},
                               &TOptionCommands::SetSharpen);
  FToggles.push_back({AddToggle(options, "&Equalise Histogram", "MenuEqualiseHistogram",
                                &TOptionCommands::SetEqualiseHistogram),
                      [&o] { return o.EqualiseHistogram; }});

  FGammaItems = AddCodeItems(options, "Gamma correct", "MenuGamma",
                             {"None (1.0)", "Weak  (1.5)", "Medium  (2.2)", "Strong  (3.5)"},
                             &TOptionCommands::SetGammaCorrect);
  FToggles.push_back({AddToggle(options, "&Crop noisy lines", "MenuCropNoise",
                                &TOptionCommands::SetCropNoise),
                      [&o] { return o.CropNoise; }});
  options->addSeparator();

  // The codes are 0 for BMP, 1 for JPEG and 2 for PNG, and SyncMenus compares them directly with
  // the OutputFormat setting.
  FFormatItems = AddCodeItems(options, "Output format", "MenuFormat", {"BMP", "JPEG", "PNG"},
                              &TOptionCommands::SetOutputFormat);
  FToggles.push_back({AddToggle(options, "&Large image", "MenuLargeImage",
                                &TOptionCommands::SetLargeImage),
                      [&o] { return o.LargeImage; }});
  options->addSeparator();
  QAction* channelJpeg = AddToggle(options, "&NOAA channel JPEG output", "MenuNoaaJpegOutput",
                                   &TOptionCommands::SetNoaaJpegOutput);
  channelJpeg->setToolTip("Check for visible, thermal and colour pictures in JPEG");
  FToggles.push_back({channelJpeg, [&o] { return o.ChannelJpeg; }});
  // This tick and that of Auto update are read from the settings; the other toggles read the
  // options.
  FToggles.push_back({AddToggle(options, "Save NOAA noise stats", "MenuNoaaSaveStats",
                                &TOptionCommands::SetNoaaSaveStats),
                      [&s] { return s.NoaaSaveStats.Value(); }});
  FToggles.push_back({AddToggle(options, "NOAA luminance from IR", "MenuNoaaLumChanB",
                                &TOptionCommands::SetLuminanceFromIR),
                      [&o] { return o.LuminanceFromIR; }});

  QMenu* colourModel = options->addMenu("NOAA colour model");
  colourModel->setObjectName("MenuColourModel");
  auto* colourGroup = new QActionGroup(this);
  // One item for each map the controller holds at this moment. The list is read once, so the maps
  // must be loaded before the menus are created, and an empty list leaves an empty submenu.
  for (int index = 0; index < int(c.ColourMaps().size()); ++index) {
    QAction* action = AddRadio(colourModel, colourGroup, Q(c.ColourMaps()[size_t(index)].Name),
                               QString("MenuColourMap%1").arg(index).toLatin1().constData());
    // The index travels with the action, and SyncMenus matches it against the current map's index.
    action->setData(index);
    connect(action, &QAction::triggered, this, [this, index] { Command([this, index] { FController->Commands().SetColourMap(index); }); });
    FColourMapItems.push_back(action);
  }
  options->addSeparator();
  QAction* autoUpdate =
      AddToggle(options, "Auto update", "MenuAutoUpdate", &TOptionCommands::SetAutoUpdate);
  autoUpdate->setToolTip("Check for immediate processing of every option change.");
  FToggles.push_back({autoUpdate, [&s] { return s.AutoUpdate.Value(); }});
  options->addSeparator();
  // The lambda looks up FDialogs when the item is chosen, so the dialogs need not exist yet while
  // the menus are being built.
  QAction* diagnostics = options->addAction("View &diagnostics ...", this,
                                            [this] { FDialogs->ViewDiagnostics(); });
  diagnostics->setObjectName("MenuViewDiagnostics");
  FSignalLevelItem = options->addAction("View wave signal level ...", this,
                                        [this] { FDialogs->ViewSignalLevel(); });
  FSignalLevelItem->setObjectName("MenuViewSignalLevel");
  options->addSeparator();
  QAction* overlay = options->addAction("Overlay ...", this, [this] { FDialogs->OverlayOptions(); });
  overlay->setObjectName("MenuOverlay");

  // Beyond the classic items: how recordings are read before decoding.
  options->addSeparator();
  QAction* convert = AddToggle(options, "Con&vert other recording formats", "MenuConvertOtherFormats",
                               &TOptionCommands::SetConvertOtherFormats);
  convert->setToolTip("Read recordings of any sound format, rate and channel layout, converted to "
                      "11025 Hz mono");
  FToggles.push_back({convert, [&o] { return o.ConvertOtherFormats; }});
  QAction* normalise = AddToggle(options, "Normalise the si&gnal level", "MenuNormaliseLevel",
                                 &TOptionCommands::SetNormaliseLevel);
  normalise->setToolTip("Bring a quiet or loud recording to the level the satellite's format expects");
  FToggles.push_back({normalise, [&o] { return o.NormaliseLevel; }});
  QAction* correct = AddToggle(options, "Correct the sa&mpling rate", "MenuCorrectSampleRate",
                               &TOptionCommands::SetCorrectSampleRate);
  correct->setToolTip("Measure the recorder's clock from the line rate and resample to 11025 Hz");
  FToggles.push_back({correct, [&o] { return o.CorrectSampleRate; }});
  // SyncMenus uses the DetectorBandwidth option's numeric value as an index here, so the three
  // captions must keep the order of values 0, 1 and 2.
  FDetectorItems = AddCodeItems(options, "De&tector bandwidth", "MenuDetectorBandwidth",
                                {"Automatic (by the signal)", "Narrow (as specified)",
                                 "Full video band"},
                                &TOptionCommands::SetDetectorBandwidth);
  QAction* specified = AddToggle(options, "Decode lines &as specified", "MenuSpecifiedDecoding",
                                 &TOptionCommands::SetSpecifiedDecoding);
  specified->setToolTip("The classic line assembly and detector instead of the line tracking");
  FToggles.push_back({specified, [&o] { return o.SpecifiedDecoding; }});
  // Beyond the classic recognition by the sync tones.
  options->addSeparator();
  QAction* layouts = AddToggle(options, "&Recognise formats by their line layouts",
                               "MenuLayoutRecognition", &TOptionCommands::SetLayoutRecognition);
  layouts->setToolTip("Where the tone tests cannot tell, the line layout over the whole recording "
                      "decides (WEFAX, Okean-O, weak passes); off: the tone tests alone");
  FToggles.push_back({layouts, [&o] { return o.LayoutRecognition; }});
  // Nine captions, codes 0 to 8. CodeOfFormat has to give the same numbering, since SyncMenus
  // indexes these items with its result.
  FSatelliteFormatItems = AddCodeItems(
      options, "Satellite f&ormat", "MenuSatelliteFormat",
      {"As recognised", "Meteor", "Resurs", "NOAA APT", "Okean", "SICH", "Okean-O", "Meteosat",
       "WEFAX"},
      &TOptionCommands::SetSatelliteFormat);
  // Beyond the tracker's overlay: the program's own, predicted from the
  // satellite's orbital elements.
  options->addSeparator();
  QAction* elements = options->addAction("Orbital elements f&ile ...", this, [this] { ChooseOrbitElementsFile(); });
  elements->setObjectName("MenuOrbitElementsFile");
  elements->setToolTip("Two-line elements to predict the overlay of NOAA passes the pass tracker left no "
                       "files for; cancel the dialog with an empty name to predict none");
  QAction* station = options->addAction("Station &place ...", this, [this] { ChooseStationLocation(); });
  station->setObjectName("MenuStationLocation");
  station->setToolTip("The receiving station, for the predicted overlay's caption (maximum elevation)");
  // Menu items show their hints in the menu itself.
  options->setToolTipsVisible(true);
}

// The help items differ in the number given to ShowHelp: 0 for the contents, -1 for the index, and
// a named context for the introduction and the FAQs.
void TFormMain::CreateHelpMenu() {
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("MenuHelp");
  help->addAction("Introduction", this, [this] { ShowHelp(HelpWindowContext); })
      ->setObjectName("MenuHelpIntroduction");
  help->addAction("&Contents", this, [this] { ShowHelp(0); })->setObjectName("MenuHelpContents");
  help->addAction("&Index", this, [this] { ShowHelp(-1); })->setObjectName("MenuHelpIndex");
  help->addAction("FAQs", this, [this] { ShowHelp(HelpFaqContext); })->setObjectName("MenuHelpFaqs");
  help->addSeparator();
  help->addAction("View colour map...", this, [this] { FDialogs->ViewColourMap(); })
      ->setObjectName("MenuViewColourMap");
  help->addSeparator();
  help->addAction("&About Orbitview...", this, [this] { FDialogs->About(); })
      ->setObjectName("MenuAbout");
}

// Needs FPictureView to exist, since the actions are added to it. Fit to window switches the
// view's fitting mode on; the other three go through SetZoom, which switches it off, so a later
// resize keeps the chosen zoom.
void TFormMain::CreateViewShortcuts() {
  // Zoom lives on the picture's context menu and on the usual keys, so the
  // three menus keep their items.
  const struct {
    const char* caption;
    const char* name;
    QKeySequence keys;
    // Null marks Actual size: SetZoom takes an argument and does not fit this pointer type, so the
    // handler calls it with 1.0 instead.
    void (TPictureView::*zoom)();
  } zooms[] = {
      {"Fit to window", "ActionZoomFit", QKeySequence(Qt::CTRL | Qt::Key_0), &TPictureView::ZoomToFit},
      {"Actual size (100 %)", "ActionZoomActual", QKeySequence(Qt::CTRL | Qt::Key_1), nullptr},
      {"Zoom in", "ActionZoomIn", QKeySequence::ZoomIn, &TPictureView::ZoomIn},
      {"Zoom out", "ActionZoomOut", QKeySequence::ZoomOut, &TPictureView::ZoomOut},
  };
  for (const auto& z : zooms) {
    auto* action = new QAction(z.caption, this);
    action->setObjectName(z.name);
    action->setShortcut(z.keys);
    // The keys work while any widget of the window has the focus, not just the picture.
    action->setShortcutContext(Qt::WindowShortcut);
    // Copied because the table ends with this function while the handler lives on.
    const auto zoom = z.zoom;
    connect(action, &QAction::triggered, this, [this, zoom] {
      if (zoom)
        (FPictureView->*zoom)();
      else
        FPictureView->SetZoom(1.0);
    });
    // Adding the action to the window makes its shortcut work there; adding it to the picture view
    // as well puts it on the context menu.
    addAction(action);
    FPictureView->addAction(action);
  }
  // With this policy Qt builds the context menu from the view's own actions, in the order they
  // were added.
  FPictureView->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Brings ticks and the process button in line with the controller, whatever the last click left
// ticked. It runs no option command, since setChecked does not emit triggered. Several lookups
// below index a vector without a range check, so codes and item order have to agree.
void TFormMain::SyncMenus() {
  auto& c = *FController;
  const auto& s = c.Settings();
  for (const TToggle& toggle : FToggles) toggle.action->setChecked(toggle.value());

  const int32_t rate = s.SampleRate.Value();
  // Notes whether a listed rate matches. At 11025 the nominal item is ticked and User stays clear;
  // at 11027 no fixed item matches, so User is ticked.
  bool fixedRate = false;
  for (const auto& [item, itemRate] : FRateItems) {
    item->setChecked(itemRate == rate);
    fixedRate |= itemRate == rate;
  }
  FUserRateItem->setChecked(!fixedRate);

  const int32_t model = SatelliteModelForSetting(s.SatelliteModel.Value());
  // Models 1, 2 and 3 give items 0, 1 and 2; model 2 with the Quorum variant gives item 3. The
  // variant is ignored for the other models. SatelliteModelForSetting must return 1 to 3, as a 0
  // would become index -1.
  const int sensorItem = model == 2 && c.QuorumVariant() ? 3 : model - 1;
  FSensorItems[size_t(sensorItem)]->setChecked(true);
  // SharpenForSetting turns the stored value into the item's index, which has to be 0 to 2.
  FSharpenItems[size_t(SharpenForSetting(s.Sharpen.Value()))]->setChecked(true);
  const int32_t gamma = s.GammaCorrect.Value();
  // A stored gamma outside 0 to 3 shows as item 1, "Weak  (1.5)", which keeps the index within the
  // four items: both -1 and 7 end there.
  FGammaItems[size_t(gamma >= 0 && gamma <= 3 ? gamma : 1)]->setChecked(true);
  const int32_t format = s.OutputFormat.Value();
  // Comparing instead of indexing tolerates an unknown format: a stored 5 leaves the three items
  // unticked.
  for (int32_t i = 0; i < int32_t(FFormatItems.size()); ++i) FFormatItems[size_t(i)]->setChecked(i == format);
  for (QAction* item : FColourMapItems) item->setChecked(item->data().toInt() == c.CurrentColourMapIndex());

  FDetectorItems[size_t(c.Options().DetectorBandwidth)]->setChecked(true);
  FSatelliteFormatItems[size_t(CodeOfFormat(c.Options().SatelliteFormat))]->setChecked(true);
  (c.Options().Northbound ? FNorth : FSouth)->setChecked(true);
  // The button shows when Auto update is off and neither a run nor post-processing is going on.
  // Its visibility is set here from those flags, so a change to one of them takes effect at the
  // next call.
  FProcessButton->setVisible(!s.AutoUpdate.Value() && !FRunInProgress && !FPostProcessing);
}
