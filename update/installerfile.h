#pragma once

#include <QFile>
#include <QString>

#include <memory>

// The downloaded installer between its digest check and its start.
namespace InstallerFile {

// Opens the file for reading. On Windows nobody can write, rename or delete
// it while the returned file stays open, so the bytes that were checked are
// the bytes that start; elsewhere the file is its owner's alone already.
// Null, with a log line, when the file cannot be opened.
std::unique_ptr<QFile> openDenyingChanges(const QString &path);

// Starts the installer on its own, with the elevation it asks for (Windows
// raises the administrator prompt). False, with the system's reason in
// words, when it did not start: the prompt declined, a policy that blocks
// it, a file that is no program.
bool start(const QString &path, QString *reason);

}  // namespace InstallerFile
