#include "wizard/pageconffile.h"

#include "wizard/checkwizard.h"

#include "ui_pageconffile.h"

PageConfFile::PageConfFile(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageConfFile>())
{
    m_ui->setupUi(this);
    setTitle(tr("DSO Test file"));
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageConfFile::updateRadioChanged);
    m_ui->radioButtonNo->setChecked(true);
}

PageConfFile::~PageConfFile() = default;

void PageConfFile::updateRadioChanged()
{
    m_ui->groupBox->setEnabled(m_ui->radioButtonYes->isChecked());
    emit completeChanged();
}

bool PageConfFile::isComplete() const
{
    return !m_ui->radioButtonYes->isChecked() || !m_ui->lineEdit->text().isEmpty();
}

int PageConfFile::nextId() const
{
    // A DSO of no known vendor family is only tested with a file's script; the
    // file field counts, not the radio buttons.
    const bool knownVendor = checkWizard()->dsoConfig().value(QStringLiteral("type")).toInt() != 0;
    const bool runTests = knownVendor || !m_ui->lineEdit->text().isEmpty();
    return runTests ? CheckWizard::TestSetupPage : CheckWizard::FinishSendPage;
}
