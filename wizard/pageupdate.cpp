/*
 * Holds the user on the page until the updater reports that the tool is up to date or that the
 * check failed; a found update offers a download instead and keeps the way on closed. The
 * constructor sets up the shared updater and connects its signals, and initializePage starts the
 * check. The result handlers switch the stacked widget's panel, from which isComplete takes its
 * answer. The download button hands the offered version back to the updater, and once the
 * downloaded installer has started, the wizard closes.
 */
#include "wizard/pageupdate.h"
#include "ui_pageupdate.h"

#include "app/toolinfo.h"
#include "update/halvupdater.h"
#include "update/hwinfo.h"
#include "update/installerfile.h"
#include "wizard/checkwizard.h"

#include <tarvikconfig.h>

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

PageUpdate::PageUpdate(CheckWizard *wizard) : CheckWizardPage(wizard), m_ui(new Ui::PageUpdate)
{
    m_ui->setupUi(this);
    m_ui->label_11->setText(tr("The tool could not check if an update is available. You can  check "
                               "manually at %1. Please continue to try anyway.")
                                .arg(QString::fromUtf8(TarvikConfig::MakerUrl)));
    setTitle(tr("Checking tool version"));
    setSubTitle(tr("This check tool must be up to date"));

    HalvUpdater *updater = HalvUpdater::instance();
    updater->setProduct(QString::fromLatin1(ToolInfo::ProductId), QString());
    updater->setCurrentVersion(QString::fromLatin1(ToolInfo::Version));
    updater->setVerifySha1(true);

    // Starts the collection, which goes on while the first page shows.
    HwInfo *hwInfo = HwInfo::instance();
    hwInfo->whenCollected(this, [hwInfo] {
        qDebug().noquote() << QJsonDocument(QJsonObject::fromVariantMap(hwInfo->systemInfo()))
                                  .toJson(QJsonDocument::Indented);
        qDebug() << "Machine ID:" << hwInfo->machineId();
    });

    // Connected in the constructor, before initializePage starts the check, so the page misses
    // none of its results.
    connect(updater, &HalvUpdater::checkFailed, this, &PageUpdate::updaterCheckFailed);
    connect(updater, &HalvUpdater::updateFound, this, &PageUpdate::updaterUpdateFound);
    connect(updater, &HalvUpdater::upToDate, this, &PageUpdate::updaterUpToDate);
    connect(updater, &HalvUpdater::downloadFinished, this, &PageUpdate::updaterDownloadFinished);
    connect(updater, &HalvUpdater::downloadError, this, &PageUpdate::updaterDownloadError);
    connect(updater, &HalvUpdater::updateInProgressChanged, this,
            &PageUpdate::updateInProgressChanged);
    // Naming this as the context ends the connection with the page, so the lambda cannot touch a
    // deleted m_ui although the updater is shared.
    connect(updater, &HalvUpdater::updateProgressChanged, this,
            [this, updater]() { m_ui->progressBar->setValue(updater->updateProgress()); });
    connect(updater, &HalvUpdater::downloadSpeedChanged, this, &PageUpdate::showDownloadSpeed);

    m_ui->labelProgress->hide();
    m_ui->progressBar->hide();
}

PageUpdate::~PageUpdate()
{
    // Frees only the form object, which the page owns through a plain pointer; the widgets are
    // children of the page and go with it.
    delete m_ui;
}

void PageUpdate::initializePage()
{
    // Makes the page incomplete again before a new check, so a result from an earlier visit cannot
    // let the user pass.
    showStackPage(CheckingPage);
    m_ui->label->setAnimation(QStringLiteral(":/img/loader2.gif"));
    m_ui->label->start();
    // The request carries the hardware information: "Please wait..." covers
    // the rest of its collection too.
    HwInfo::instance()->whenCollected(this,
                                      [] { HalvUpdater::instance()->checkUpdate(QVariantMap()); });
}

bool PageUpdate::isComplete() const
{
    const int shown = m_ui->stackedWidget->currentIndex();
    return shown == UpToDatePage || shown == FailedPage;
}

int PageUpdate::nextId() const
{
    return CheckWizard::VisaPage;
}

// The panel is switched before the signal goes out, because the wizard answers completeChanged by
// calling isComplete, which reads the panel.
void PageUpdate::showStackPage(StackPage page)
{
    m_ui->stackedWidget->setCurrentIndex(page);
    emit completeChanged();
}

void PageUpdate::updaterUpToDate()
{
    showStackPage(UpToDatePage);
}

void PageUpdate::updaterCheckFailed()
{
    showStackPage(FailedPage);
}

void PageUpdate::updaterUpdateFound(HalvUpdaterVersion ver)
{
    // Kept because the download starts later, when the user clicks the button.
    m_offeredVersion = ver;
    showStackPage(UpdateRequiredPage);
}

void PageUpdate::on_buttonDownload_clicked()
{
    HalvUpdater::instance()->downloadUpdate(m_offeredVersion);
}

void PageUpdate::updateInProgressChanged()
{
    const bool inProgress = HalvUpdater::instance()->updateInProgress();
    // Button and progress widgets show in turn: a running download cannot be started again from
    // here, and the button returns when it ends, so the user can retry after an error.
    m_ui->buttonDownload->setVisible(!inProgress);
    m_ui->labelProgress->setVisible(inProgress);
    m_ui->progressBar->setVisible(inProgress);
    showDownloadSpeed();
    // Clears the bar at each change, so a second attempt does not open with the progress of the
    // first.
    m_ui->progressBar->setValue(0);
}

void PageUpdate::showDownloadSpeed()
{
    m_ui->labelProgress->setText(
        tr("Downloading (%1)").arg(HalvUpdater::instance()->downloadSpeed()));
}

void PageUpdate::updaterDownloadFinished(QString file)
{
    QString reason;
    // On failure the method returns with the wizard still open; only an installer that did start
    // leads to the close below.
    if (!InstallerFile::start(file, &reason)) {
        // The update stays mandatory; the user, or an administrator, can run
        // the installer that is already there.
        const QString path = QDir::toNativeSeparators(file);
        qWarning() << "Failed to start the installer" << path << ":" << reason;
        showUpdateMessage(tr("The update was downloaded but could not be started: %1\n\n"
                             "Please run %2 yourself, or ask your administrator to run it.")
                              .arg(reason, path));
        return;
    }
    // The installer runs alone once the wizard, and with it the program, ends.
    QTimer::singleShot(10, wizard(), &QWidget::close);
}

void PageUpdate::updaterDownloadError()
{
    showUpdateMessage(tr("An error occured when downloading update file!"));
}

void PageUpdate::showUpdateMessage(const QString &text)
{
    // Shown without blocking, so the updater's signals keep arriving in order;
    // the box is application modal all the same.
    auto *box = new QMessageBox();
    // The box has no parent and show() returns at once, so this attribute is what frees it when
    // the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(tr("Software Update"));
    box->setInformativeText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setIconPixmap(QPixmap(QStringLiteral(":/img/icons/warning.png")));
    box->show();
}
