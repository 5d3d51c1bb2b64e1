#include "app/cancelatpage.h"
#include "app/checklogger.h"
#include "app/librarysearch.h"
#include "app/translations.h"
#include "discovery/dnssdlibrary.h"
#include "wizard/checkwizard.h"

#include <tarvikconfig.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    restrictLibrarySearch();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // The display's own factor: rounded, 150 % would draw the wizard at 200 %
    // and push it off a laptop's screen. Set before the application exists.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    CheckLogger::instance();

    QApplication::setOrganizationName(QStringLiteral("HALVERN"));
    QApplication::setOrganizationDomain(QString::fromUtf8(TarvikConfig::OrganizationDomain));
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    installTranslations();

    if (!DnsSdLibrary::instance()->load())
        qWarning() << "Bonjour is not installed!";

    CheckWizard wizard;
    // Only for the package check: documented in the README.
    bool cancelAtPageSet = false;
    const int cancelAtPage =
        qEnvironmentVariableIntValue("TARVIK_CANCEL_AT_PAGE", &cancelAtPageSet);
    if (cancelAtPageSet)
        new CancelAtPage(&wizard, cancelAtPage);
    return wizard.exec();
}
