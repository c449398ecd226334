#pragma once

// Names and versions of the picture file libraries the program is linked
// with, as the about box lists them.

#include <string>

std::string LibpngVersionText();   // "libpng 1.6.39": the library loaded at run time
std::string LibjpegVersionText();  // "libjpeg-turbo 2.1.5": the headers built against
