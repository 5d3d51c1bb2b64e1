#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The small in-memory file system of a simulated DSO. Paths use '/' or '\',
// ignore case like the DSOs' own file systems, may start with a drive
// ("C:\halv\velt.png") or '/' ("/INT/SETTINGS"), and are otherwise relative
// to the current directory. A file can only be written into an existing
// directory, so a driver that forgets its MKDIR fails as on the instrument.
class SimFileSystem
{
public:
    // directories: what exists from power-on ("C:", "/INT/SETTINGS"); their
    // parents exist too. The first one is the current directory.
    explicit SimFileSystem(const QStringList &directories = {});

    bool makeDirectory(const QString &path);
    bool changeDirectory(const QString &path);
    bool directoryExists(const QString &path) const;
    QString currentDirectory() const { return m_current; }

    bool writeFile(const QString &path, const QByteArray &data);
    bool readFile(const QString &path, QByteArray *data) const;
    bool removeFile(const QString &path);
    bool fileExists(const QString &path) const;
    // Names of the files and directories directly inside a directory.
    QStringList list(const QString &path) const;
    // Every file by its absolute, upper-case path ("/INT/HALV.SET").
    const QMap<QString, QByteArray> &files() const { return m_files; }

private:
    // The absolute, '/'-separated, upper-case form; empty when path is not one.
    QString normalized(const QString &path) const;
    static QString parentOf(const QString &path);
    void addWithParents(const QString &directory);

    QSet<QString> m_directories;
    QMap<QString, QByteArray> m_files;
    QString m_current;
};
