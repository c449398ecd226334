#pragma once

// Names derived from a source recording or picture, and the names of the
// result files written for one output name.

#include <cstdint>
#include <string>

// Extensions are those of ExtractFileExt and ChangeFileExt (picture/PictureFiles.h).

// The file name without folder, cut at its first "." ("pass.15.wav" -> "pass").
std::string SourceStemOf(const std::string& fileName);
// The folder of a file, with its trailing separator ("/in/pass.wav" -> "/in/").
std::string FolderOf(const std::string& fileName);
// imageFolder followed by the file name with its last extension replaced by
// a lone "." ("/in/pass.15.wav" -> imageFolder + "pass.15."). An empty
// imageFolder stands for the source's own folder.
std::string OutputBaseNameFor(const std::string& imageFolder, const std::string& sourceFile);

// ".bmp", ".jpg" or ".png" for OutputFormat 0, 1, 2; empty for other values.
std::string ExtensionForOutputFormat(int32_t outputFormat);

// The files written for an output name N.
struct TOutputNames {
  std::string Main;          // N, its final "." completed from OutputFormat
  std::string Overlay;       // extension replaced by "-ovl" + the format's extension
  std::string ChannelA;      // "-a" + ".jpg" or ".bmp"
  std::string ChannelB;      // "-b" + ...
  std::string FalseColour;   // "-c" + ...
};
TOutputNames OutputNamesFor(const std::string& name, int32_t outputFormat, bool channelJpeg);
// The same with the channel pictures' extension given (".jpg", ".bmp", ".png").
TOutputNames OutputNamesFor(const std::string& name, int32_t outputFormat,
                            const std::string& channelExtension);
