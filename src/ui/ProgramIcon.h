#pragma once

// The program's own icon (the one the desktop entry installs), built in.

#include <QIcon>

QIcon OrbitviewIcon();
