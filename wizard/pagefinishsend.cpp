/*
 * Writes the run's report when the page is entered, falling back to the home and then the
 * temporary folder, and turns the outcome into the label's text. The constructor fills in only the
 * service address; initializePage adds the rest from the written path and the wizard's DSO record.
 * The device's session is closed last, whether or not a report could be written.
 */
#include "wizard/pagefinishsend.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/showinexplorer.h"

#include <tarvikconfig.h>

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include "ui_pagefinishsend.h"

namespace {

// Encodes the UTF-8 bytes, so a model name with "&" or a space cannot split the mail query: "A&B"
// becomes "A%26B". The result is pure ASCII, so fromLatin1 loses nothing.
QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString serviceMail()
{
    return QString::fromUtf8(TarvikConfig::ServiceMail);
}

}  // namespace

PageFinishSend::PageFinishSend(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageFinishSend>())
{
    m_ui->setupUi(this);
    setTitle(tr("Check finished"));
    setFinalPage(true);

    // The form's text carries the service address as %3; %1 (report path),
    // %2 (mail query) and %4 (where the report went) stay as markers until the
    // report is written. The multi-argument arg() replaces all four in one
    // pass, so the re-inserted markers are left alone.
    m_ui->labelInfo->setText(m_ui->labelInfo->text().arg(QStringLiteral("%1"), QStringLiteral("%2"),
                                                         serviceMail().toHtmlEscaped(),
                                                         QStringLiteral("%4")));
}

PageFinishSend::~PageFinishSend() = default;

void PageFinishSend::initializePage()
{
    CheckLogger *logger = CheckLogger::instance();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString path = logger->writeReport();
    QString where = tr("A report has been generated on your Desktop.");
    if (path.isEmpty()) {
        // A report the user can find elsewhere still reaches support.
        qWarning() << "Cannot write the report to the Desktop folder" << desktop;
        const QStringList others{QDir::homePath(), QDir::tempPath()};
        // The folders are tried in order and the first that takes the report ends the loop; path
        // stays empty only if both refuse.
        for (const QString &folder : others) {
            path = logger->writeReport(folder);
            if (!path.isEmpty())
                break;
        }
        where = tr("The report could not be written to your Desktop (%1), so it has been "
                   "generated in another folder.")
                    .arg(desktop.toHtmlEscaped());
    }

    if (path.isEmpty()) {
        qWarning() << "Cannot write the report to" << QDir::homePath() << "or" << QDir::tempPath();
        m_ui->labelInfo->setText(
            tr("<html><head/><body><p>All tests completed.</p><p>No report could be written: "
               "your Desktop (%1), your home folder (%2) and the temporary folder (%3) took no "
               "file.</p><p>Please free some space or allow writing to one of them and run the "
               "check again, or contact HALVERN development at %4.</p></body></html>")
                .arg(desktop.toHtmlEscaped(), QDir::homePath().toHtmlEscaped(),
                     QDir::tempPath().toHtmlEscaped(), serviceMail().toHtmlEscaped()));
    } else {
        // The three values must go into one arg() call: with chained calls, an encoded comma,
        // "%2C", in the manufacturer would be taken for the marker %2. The label's arg() below
        // matches by rank, so its third argument lands at %4, the third marker left.
        const QVariantHash record = checkWizard()->dsoConfig();
        const QString query =
            QStringLiteral("subject=[Tarvik Report] - %1 - %2&attachment=%3")
                .arg(percentEncoded(record.value(QStringLiteral("manufacturer")).toString()),
                     percentEncoded(record.value(QStringLiteral("model")).toString()),
                     percentEncoded(QDir::toNativeSeparators(path)));
        // Rich text: the path may hold "&" or "<", and the query's "&" sits in an attribute.
        m_ui->labelInfo->setText(
            m_ui->labelInfo->text().arg(path.toHtmlEscaped(), query.toHtmlEscaped(), where));
        showInExplorer(path);
    }

    if (VisaDevice *device = checkWizard()->visaDevice())
        device->closeSession();
}

// The page counts as complete even when no report could be written, so the user can still finish.
bool PageFinishSend::isComplete() const
{
    return true;
}

int PageFinishSend::nextId() const
{
    return -1;
}
