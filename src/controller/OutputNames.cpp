/*
 * Cuts and joins file names as plain text, without touching the disk. OutputBaseNameFor leaves a
 * name that ends in a lone ".", the form OutputNamesFor completes with the format's extension. The
 * overlay and channel names are then derived from the completed main name, so they share its
 * folder and stem.
 */
#include "controller/OutputNames.h"

#include "picture/PictureFiles.h"

namespace {
std::string::size_type LastComponentStart(const std::string& name) {
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

std::string SourceStemOf(const std::string& fileName) {
  const std::string base = fileName.substr(LastComponentStart(fileName));
  // Without a "." find gives npos, and substr then keeps the whole name.
  return base.substr(0, base.find('.'));
}

std::string FolderOf(const std::string& fileName) {
  return fileName.substr(0, LastComponentStart(fileName));
}

std::string OutputBaseNameFor(const std::string& imageFolder, const std::string& sourceFile) {
  std::string folder = imageFolder.empty() ? FolderOf(sourceFile) : imageFolder;
  // An empty folder gets no "/": a bare "pass.wav" would otherwise yield a name in the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string base = sourceFile.substr(LastComponentStart(sourceFile));
  return folder + ChangeFileExt(base, ".");
}

std::string ExtensionForOutputFormat(int32_t outputFormat) {
  switch (outputFormat) {
    case 0: return ".bmp";
    case 1: return ".jpg";
    case 2: return ".png";
    default: return {};
  }
}

TOutputNames OutputNamesFor(const std::string& name, int32_t outputFormat, bool channelJpeg) {
  return OutputNamesFor(name, outputFormat, std::string(channelJpeg ? ".jpg" : ".bmp"));
}

TOutputNames OutputNamesFor(const std::string& name, int32_t outputFormat,
                            const std::string& channelExtension) {
  TOutputNames names;
  names.Main = name;
  const std::string formatExtension = ExtensionForOutputFormat(outputFormat);
  // Only a lone final "." is completed: "pass.15." becomes "pass.15.png" for format 2, while
  // "pass.jpg" keeps its own extension.
  if (ExtractFileExt(name) == "." && !formatExtension.empty())
    names.Main = ChangeFileExt(name, formatExtension);
  names.Overlay = ChangeFileExt(names.Main, "-ovl" + formatExtension);
  names.ChannelA = ChangeFileExt(names.Main, "-a" + channelExtension);
  names.ChannelB = ChangeFileExt(names.Main, "-b" + channelExtension);
  names.FalseColour = ChangeFileExt(names.Main, "-c" + channelExtension);
  return names;
}
