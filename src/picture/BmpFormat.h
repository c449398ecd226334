#pragma once

// The BMP file format, read and written by the picture type.
//
// Read: the "BM" file header, then an information header of 12 bytes (OS/2
// core) or 40 bytes and more (Windows, V4, V5); 1, 4 and 8 bits per pixel
// with a colour table become 8-bit pictures keeping their palette (indices
// unchanged); 16, 24 and 32 bits per pixel (uncompressed or with bit-field
// masks) become 24-bit pictures. Rows are bottom-up, or top-down when the
// height is negative; each row is padded to 4 bytes; the pixels start at the
// file header's offset. A colour table may have fewer than 2^bits entries.
// Compressed files (RLE, embedded JPEG or PNG) are refused, and so is every
// file whose headers, table or pixels would lie beyond its end, or whose size
// is beyond PictureSizeLimit; nothing is read past the data.
//
// Declared 200 or 224 colours: some receiving software writes a full
// 256-entry table behind an 8-bit header whose colours-used and
// colours-important fields both say 200 (or both 224). At the start of a
// stream such a file is read with those N entries as its palette and its
// pixels after the full table.

#include <cstddef>
#include <cstdint>
#include <vector>

class TExtBitmap;

// Raises EPictureError ("Bitmap image is not valid: " + the reason) and
// leaves picture unchanged on malformed data. atStreamStart: the bytes are a
// whole stream read from position 0 (the only case where the 200/224-colour
// rule applies).
void DecodeBmp(const uint8_t* data, size_t size, bool atStreamStart, TExtBitmap& picture);

std::vector<uint8_t> EncodeBmp(const TExtBitmap& picture);
