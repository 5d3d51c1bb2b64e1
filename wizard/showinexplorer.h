#pragma once

#include <QString>

// Shows a file or folder in the desktop's file manager: a file selected in its
// folder, a folder opened. Returns false when nothing is at the path or the
// file manager cannot be asked. One implementation per operating system.
bool showInExplorer(QString path);
