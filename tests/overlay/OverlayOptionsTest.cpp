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
  const auto same = [](const TOverlayOptions& a, const TOverlayOptions& b) {
    return a.Grid == b.Grid && a.GridColour == b.GridColour && a.Boundary == b.Boundary &&
           a.BoundaryColour == b.BoundaryColour && a.TextLocation == b.TextLocation &&
           a.Font.Name == b.Font.Name && a.Font.Size == b.Font.Size && a.Font.Colour == b.Font.Colour;
  };
  {
    TSettingsStore store(dir / "settings.json");
    ASSERT_TRUE(store.Load());
    {
      TPersistedSettings settings(store, key, "Sans");
      ASSERT_FALSE(same(OverlayOptionsFrom(settings), chosen));
      StoreOverlayOptions(chosen, settings);
      EXPECT_TRUE(same(OverlayOptionsFrom(settings), chosen));
    }
    ASSERT_TRUE(store.Flush());
  }
  TSettingsStore store(dir / "settings.json");
  ASSERT_TRUE(store.Load());
  TPersistedSettings settings(store, key, "Sans");
  EXPECT_TRUE(same(OverlayOptionsFrom(settings), chosen));
}
