/*
 * Loads two catalogues for a locale, Qt's own and then the program's, and installs on the
 * application whichever of them is found.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The program's own catalogues, compiled into the resources.
const char ProgramTranslations[] = ":/translations";

void installTranslation(const QLocale &locale, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    qDebug() << "Translation loaded:" << translator->filePath();
}

}  // namespace

void installTranslations(const QLocale &locale)
{
    installTranslation(locale, QStringLiteral("qtbase"),
                       QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // Qt asks the translator installed last first, so the program's texts win over Qt's where both
    // translate the same text.
    installTranslation(locale, QStringLiteral("tarvik"), QLatin1String(ProgramTranslations));
}
