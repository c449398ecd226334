/*
 * Converts the program's bitmaps row by row into Qt images that own their pixels, so the result
 * stays valid after the source changes or is destroyed.
 */
#include "ui/PictureImage.h"

#include "picture/BMPExtImage.h"

QImage ToQImage(const TExtBitmap& picture) {
  if (picture.Empty()) return {};
  const int w = picture.Width(), h = picture.Height();
  if (picture.PixelFormat() == pf24bit) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
      const uint8_t* bgr = picture.ScanLine(y);
      uchar* rgb = image.scanLine(y);
      for (int x = 0; x < w; ++x, bgr += 3, rgb += 3) {
        // Swaps the first and third bytes, from blue first to red first.
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
      }
    }
    return image;
  }
  QImage image(w, h, QImage::Format_Indexed8);
  QList<QRgb> table(256, qRgb(0, 0, 0));
  for (int i = 0; i < picture.PaletteCount(); ++i) {
    const TPaletteEntry& e = picture.PaletteEntry(i);
    table[i] = qRgb(e.Red, e.Green, e.Blue);
  }
  image.setColorTable(table);
  // Copied by rows because QImage may pad its lines beyond w bytes.
  for (int y = 0; y < h; ++y) std::copy_n(picture.ScanLine(y), w, image.scanLine(y));
  return image;
}
