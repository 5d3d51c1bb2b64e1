/*
 * Keeps a simulated disk as a set of directory paths and a map from file path to data, both keyed
 * by the one spelling normalized() produces. Methods that take a path from outside normalize it
 * first, so lookups are plain comparisons. An invalid path becomes empty, and nothing is stored
 * under an empty path. New entries need an existing parent, so apart from the roots no entry is
 * without one.
 */
#include "simfilesystem.h"

#include <QVector>

namespace {

const QString Root = QStringLiteral("/");

bool hasDrive(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

}  // namespace

SimFileSystem::SimFileSystem(const QStringList &directories)
{
    m_directories.insert(Root);
    for (const QString &directory : directories)
        addWithParents(normalized(directory));
    m_current = directories.isEmpty() ? Root : normalized(directories.first());
}

bool SimFileSystem::makeDirectory(const QString &path)
{
    const QString directory = normalized(path);
    // A path names either a directory or a file, never both, and parents are not created on the
    // way.
    if (directory.isEmpty() || m_directories.contains(directory) || m_files.contains(directory) ||
        !m_directories.contains(parentOf(directory)))
        return false;
    m_directories.insert(directory);
    return true;
}

bool SimFileSystem::changeDirectory(const QString &path)
{
    const QString directory = normalized(path);
    if (!m_directories.contains(directory))
        return false;
    m_current = directory;
    return true;
}

bool SimFileSystem::directoryExists(const QString &path) const
{
    return m_directories.contains(normalized(path));
}

bool SimFileSystem::writeFile(const QString &path, const QByteArray &data)
{
    const QString file = normalized(path);
    // An existing file is no obstacle: its data is replaced.
    if (file.isEmpty() || m_directories.contains(file) || !m_directories.contains(parentOf(file)))
        return false;
    m_files.insert(file, data);
    return true;
}

bool SimFileSystem::readFile(const QString &path, QByteArray *data) const
{
    // When the file is missing, *data is left untouched.
    const auto it = m_files.constFind(normalized(path));
    if (it == m_files.cend())
        return false;
    *data = it.value();
    return true;
}

bool SimFileSystem::removeFile(const QString &path)
{
    return m_files.remove(normalized(path)) > 0;
}

bool SimFileSystem::fileExists(const QString &path) const
{
    return m_files.contains(normalized(path));
}

QStringList SimFileSystem::list(const QString &path) const
{
    const QString directory = normalized(path);
    QStringList names;
    const auto collect = [&](const QString &entry) {
        if (entry != directory && parentOf(entry) == directory)
            names.append(entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1));
    };
    for (const QString &entry : m_directories)
        collect(entry);
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        collect(it.key());
    // The directories come from a QSet, which has no fixed order; sorting makes the answer
    // repeatable.
    names.sort();
    return names;
}

QString SimFileSystem::normalized(const QString &path) const
{
    QString text = path.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty())
        return QString();
    QString prefix;
    // A path with a drive counts from the drive's root even without a slash: "C:halv" becomes
    // "C:/HALV".
    if (hasDrive(text)) {
        prefix = text.left(2).toUpper();
        text = text.mid(2);
    } else if (!text.startsWith(QLatin1Char('/'))) {
        const QString current = m_current;
        // The drive is split off again so that it does not become a segment ".." could remove.
        // From "C:/HALV", "velt.png" gives "C:/HALV/VELT.PNG".
        if (hasDrive(current)) {
            prefix = current.left(2);
            text = current.mid(2) + QLatin1Char('/') + text;
        } else {
            text = current + QLatin1Char('/') + text;
        }
    }
    QVector<QString> segments;
    for (const QString &segment : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // Climbing above the root makes the whole path invalid instead of stopping there, as
            // in "/A/../../B".
            if (segments.isEmpty())
                return QString();
            segments.removeLast();
            continue;
        }
        segments.append(segment.toUpper());
    }
    QString result = prefix;
    for (const QString &segment : qAsConst(segments))
        result += QLatin1Char('/') + segment;
    // A root has no segments left: it is "/" without a drive and "C:", with no slash, on one.
    if (segments.isEmpty())
        return prefix.isEmpty() ? Root : prefix;
    return result;
}

QString SimFileSystem::parentOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();  // a drive root has no parent
    // "/INT" has the parent "/", and "/" itself has none, which ends the loop in addWithParents().
    if (slash == 0)
        return path == Root ? QString() : Root;
    return path.left(slash);
}

void SimFileSystem::addWithParents(const QString &directory)
{
    for (QString entry = directory; !entry.isEmpty(); entry = parentOf(entry))
        m_directories.insert(entry);
}
