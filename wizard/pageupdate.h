#pragma once

#include "update/halvupdaterversion.h"
#include "wizard/checkwizardpage.h"

namespace Ui {
class PageUpdate;
}

// Makes sure the user runs the latest tool: starts the update check when
// shown and lets the wizard go on only when the tool is up to date or the
// check failed. When an update exists the user downloads it here; the
// installer is started and the wizard closes.
class PageUpdate : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageUpdate(CheckWizard *wizard);
    ~PageUpdate() override;

    void initializePage() override;
    bool isComplete() const override;
    int nextId() const override;

private slots:
    void updaterCheckFailed();
    void updaterUpdateFound(HalvUpdaterVersion ver);
    void updaterUpToDate();
    void updaterDownloadFinished(QString file);
    void updaterDownloadError();
    void on_buttonDownload_clicked();

private:
    enum StackPage { CheckingPage = 0, UpToDatePage = 1, UpdateRequiredPage = 2, FailedPage = 3 };

    void showStackPage(StackPage page);
    void updateInProgressChanged();
    void showDownloadSpeed();
    // A warning box about the update, with the text below its title.
    void showUpdateMessage(const QString &text);

    Ui::PageUpdate *m_ui;
    HalvUpdaterVersion m_offeredVersion;
};
