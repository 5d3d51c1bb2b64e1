#pragma once

#include <QString>

// Shows a file or folder in the desktop's file manager: a file selected in its
// folder, a folder opened. The file manager is asked without waiting for its
// answer; returns false when nothing is at the path. One implementation per
// operating system.
bool showInExplorer(QString path);
