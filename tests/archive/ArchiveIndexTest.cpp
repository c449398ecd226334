// The index and the gallery made from entries: what index.json says of each
// recording, links that work from the disk for any file name, failures in a
// section of their own, and a pass page's pictures and SNR plot.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive/ArchiveIndex.h"

namespace {

using nlohmann::json;

TArchiveEntry Pass() {
  TArchiveEntry e;
  e.Source = "2024/05 May/Ünï <pass>.wav";
  e.Report = e.Source + ".json";
  e.Page = e.Source + ".html";
  e.Thumbnail = e.Source + "-c.thumb.jpg";
  e.Container = "WAV";
  e.SampleRate = 11025;
  e.Channels = 1;
  e.Recognised = "NOAA APT";
  e.Time = 1714566896;  // 2024-05-01T12:34:56Z
  e.TimeFrom = "file-time";
  e.Lines = 398;
  e.SnrMin = 20.0;
  e.SnrMedian = 29.5;
  e.SnrMax = 33.0;
  e.SnrAlongPass = {20.0, 30.0, 33.0, 25.0};
  e.Files = {{e.Source + ".jpg", "main"}, {e.Source + "-c.jpg", "false-colour"}};
  e.Status = "written";
  return e;
}

TArchiveEntry Failure() {
  TArchiveEntry e;
  e.Source = "broken.wav";
  e.Report = "broken.wav.json";
  e.Page = "broken.wav.html";
  e.Status = "unreadable-source";
  e.Reason = "broken.wav cannot be read as a recording";
  return e;
}

TEST(ArchiveIndex, IndexJsonListsEveryRecordingWithWhatItsRecordSays) {
  const json index = json::parse(IndexJson({Pass(), Failure()}));
  EXPECT_EQ(index["recordings_total"], 2);
  EXPECT_EQ(index["recordings_failed"], 1);
  const json& pass = index["recordings"][0];
  EXPECT_EQ(pass["path"], "2024/05 May/Ünï <pass>.wav");
  EXPECT_EQ(pass["time"], "2024-05-01T12:34:56Z");
  EXPECT_EQ(pass["recognised"], "NOAA APT");
  EXPECT_EQ(pass["snr_db"]["median"], 29.5);
  EXPECT_EQ(pass["files"].size(), 2u);
  EXPECT_EQ(pass["status"], "written");
  const json& failure = index["recordings"][1];
  EXPECT_EQ(failure["status"], "unreadable-source");
  EXPECT_EQ(failure["reason"], "broken.wav cannot be read as a recording");
  EXPECT_TRUE(failure["time"].is_null());
}

TEST(ArchiveIndex, TheGalleryLinksAnyNameAndListsFailuresApart) {
  const std::string html = GalleryHtml({Pass(), Failure()});
  // Spaces, non-ASCII letters and markup in a name: percent-encoded in
  // links, escaped in text.
  EXPECT_NE(html.find("src=\"2024/05%20May/%C3%9Cn%C3%AF%20%3Cpass%3E.wav-c.thumb.jpg\""), std::string::npos);
  EXPECT_NE(html.find("href=\"2024/05%20May/%C3%9Cn%C3%AF%20%3Cpass%3E.wav.html\""), std::string::npos);
  EXPECT_NE(html.find("Ünï &lt;pass&gt;.wav"), std::string::npos);
  EXPECT_EQ(html.find("<pass>"), std::string::npos);
  EXPECT_NE(html.find("2024-05-01 12:34 UTC"), std::string::npos);
  // The pass is a card, the failure a row of the failures' table.
  const size_t failures = html.find("id=\"failure-rows\"");
  ASSERT_NE(failures, std::string::npos);
  EXPECT_LT(html.find("class=\"pass\""), failures);
  EXPECT_GT(html.find("broken.wav cannot be read as a recording"), failures);
  // Nothing is fetched from elsewhere.
  EXPECT_EQ(html.find("http"), std::string::npos);
}

TEST(ArchiveIndex, APassPageShowsItsPicturesStatisticsAndSnrPlot) {
  const std::string page = PassPageHtml(Pass());
  // Links from the page's own folder, back to the gallery two folders up.
  EXPECT_NE(page.find("href=\"../../index.html\""), std::string::npos);
  EXPECT_NE(page.find("src=\"%C3%9Cn%C3%AF%20%3Cpass%3E.wav-c.jpg\""), std::string::npos);
  EXPECT_NE(page.find("<th>Lines</th><td>398</td>"), std::string::npos);
  // Four points from the left edge to the right of the plot, on a 20 .. 35 dB
  // scale from y = 118 up to y = 8.
  EXPECT_NE(page.find("points=\"40.0,118.0 184.0,44.7 328.0,22.7 472.0,81.3 \""), std::string::npos);
  EXPECT_EQ(PassPageHtml(Failure()).find("<polyline"), std::string::npos);
}

}  // namespace
