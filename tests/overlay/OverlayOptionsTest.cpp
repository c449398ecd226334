/*
 * Stores a set of overlay options, reads them back through the same settings, then flushes the
 * store and reads them again through a second store opened on the same file.
 */
#include <gtest/gtest.h>

#include "overlay/OverlayOptions.h"
#include "settings/RegistryVariables.h"
#include "support/TestPaths.h"

// What the options dialog's OK stores is what the next drawing reads, and
// what the next program start finds.
TEST(OverlayOptions, StoredOptionsAreReadBackAndSurviveARestart) {
  testsupport::TempDir dir;
  const std::string key = ProgramKeyPath("Orbitview");
  TOverlayOptions chosen;
  chosen.Grid = false;
  chosen.GridColour = MakeColour(1, 2, 3);
  chosen.Boundary = true;
  chosen.BoundaryColour = MakeColour(250, 128, 7);
  chosen.TextLocation = cpBottomCentre;
  chosen.Font = {"DejaVu Serif", 22, MakeColour(9, 8, 7)};
  {
    TSettingsStore store(dir / "settings.json");
    // The folder is new and holds no settings file yet, so loading must succeed without one.
    ASSERT_TRUE(store.Load());
    {
      TPersistedSettings settings(store, key, "Sans");
      // The defaults must differ from the chosen options, or the comparison after storing would
      // prove nothing.
      ASSERT_FALSE(OverlayOptionsFrom(settings) == chosen);
      StoreOverlayOptions(chosen, settings);
      EXPECT_TRUE(OverlayOptionsFrom(settings) == chosen);
    }
    ASSERT_TRUE(store.Flush());
  }
  TSettingsStore store(dir / "settings.json");
  ASSERT_TRUE(store.Load());
  TPersistedSettings settings(store, key, "Sans");
  EXPECT_TRUE(OverlayOptionsFrom(settings) == chosen);
}
