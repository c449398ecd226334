/*
 * Hands callers a constant string literal, which they must not free.
 */
#include "vendor/nsp/nsp.h"

const char* nspLibraryVersion() { return "Orbitview signal primitives 1.0"; }
