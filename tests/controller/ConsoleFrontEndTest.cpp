// The console front end as a terminal and as a pipe or file sees it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "controller/ConsoleFrontEnd.h"

namespace {

// A temporary file standing in for a stream, read back as text.
struct TCapturedStream {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
  std::string Text() {
    std::fflush(file.get());
    std::string text;
    std::rewind(file.get());
    for (int c; (c = std::fgetc(file.get())) != EOF;) text += char(c);
    return text;
  }
};

// A run's notifications in the order the controller sends them.
void SendARun(TConsoleFrontEnd& console) {
  console.RunStarted(false);
  console.ProgressShown("Analysing signal", 0);
  console.StatisticsLine("  analyser recognised NOAA APT");
  for (int percent = 0; percent <= 100; percent += 5) console.ProgressShown("Decoding", percent);
  console.ProgressShown("Decoding", 100);
  console.ShowMessage("File is not a PCM file", "x.wav");
  console.ProgressShown("NOAA channel split", 80);
  console.ProgressHidden();
  console.RunEnded();
}

TEST(ConsoleFrontEnd, OnATerminalTheProgressIsOneLineRewrittenInPlace) {
  TCapturedStream out, err;
  TConsoleFrontEnd console(out.file.get(), err.file.get(), false, true);
  SendARun(console);
  const std::string text = err.Text();
  // No progress report ends a line; each rewrites the line from its start,
  // repeated percentages are not printed again.
  EXPECT_EQ(text,
            "\r\033[KAnalysing signal   0%"
            "\r\033[K"  // cleared before the statistics line
            "\r\033[KDecoding   0%\r\033[KDecoding   5%\r\033[KDecoding  10%"
            "\r\033[KDecoding  15%\r\033[KDecoding  20%\r\033[KDecoding  25%"
            "\r\033[KDecoding  30%\r\033[KDecoding  35%\r\033[KDecoding  40%"
            "\r\033[KDecoding  45%\r\033[KDecoding  50%\r\033[KDecoding  55%"
            "\r\033[KDecoding  60%\r\033[KDecoding  65%\r\033[KDecoding  70%"
            "\r\033[KDecoding  75%\r\033[KDecoding  80%\r\033[KDecoding  85%"
            "\r\033[KDecoding  90%\r\033[KDecoding  95%\r\033[KDecoding 100%"
            "\r\033[Kx.wav: File is not a PCM file\n"
            "\r\033[KNOAA channel split  80%"
            "\r\033[K");
  EXPECT_EQ(out.Text(), "  analyser recognised NOAA APT\n");
}

TEST(ConsoleFrontEnd, WithoutATerminalTheProgressIsPlainLinesInTenths) {
  TCapturedStream out, err;
  TConsoleFrontEnd console(out.file.get(), err.file.get(), false, false);
  SendARun(console);
  EXPECT_EQ(err.Text(),
            "Analysing signal 0%\n"
            "Decoding 0%\nDecoding 10%\nDecoding 20%\nDecoding 30%\nDecoding 40%\n"
            "Decoding 50%\nDecoding 60%\nDecoding 70%\nDecoding 80%\nDecoding 90%\n"
            "Decoding 100%\n"
            "x.wav: File is not a PCM file\n"
            "NOAA channel split 80%\n");
  EXPECT_EQ(out.Text(), "  analyser recognised NOAA APT\n");
}

// Quiet prints the errors only: no progress, no statistics, and questions
// answered with their default without a word.
TEST(ConsoleFrontEnd, QuietPrintsOnlyTheErrors) {
  for (bool terminal : {false, true}) {
    TCapturedStream out, err;
    TConsoleFrontEnd console(out.file.get(), err.file.get(), true, terminal);
    SendARun(console);
    EXPECT_EQ(console.Ask("Overwrite existing file?", "The file x.jpg already exists.", abYesNo, aaNo),
              aaNo);
    EXPECT_EQ(err.Text(), "x.wav: File is not a PCM file\n") << terminal;
    EXPECT_EQ(out.Text(), "") << terminal;
  }
}

}  // namespace
