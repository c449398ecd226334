#pragma once

// The system's pictures as Qt images, for showing them.

#include <QImage>

class TExtBitmap;

// A deep copy: 8-bit pictures through their palette (pixels beyond the
// palette's count black), 24-bit pictures from their blue-green-red bytes.
// An empty picture gives a null image.
QImage ToQImage(const TExtBitmap& picture);
