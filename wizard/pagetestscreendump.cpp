#include "wizard/pagetestscreendump.h"

#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include "ui_pagetestscreendump.h"

#include <QPixmap>
#include <QPointer>

namespace {
// The picture is shown reduced: first to this width, then to this height.
constexpr int PictureWidth = 300;
constexpr int PictureHeight = 200;
}  // namespace

PageTestScreendump::PageTestScreendump(CheckWizard *wizard)
    : CheckWizardPage(wizard), m_ui(std::make_unique<Ui::PageTestScreendump>())
{
    m_ui->setupUi(this);
    setTitle(tr("Test DSO screenshot"));
    connect(m_ui->radioButtonYes, &QRadioButton::toggled, this, &PageTestScreendump::radioChanged);
    connect(m_ui->radioButtonNo, &QRadioButton::toggled, this, &PageTestScreendump::radioChanged);
}

PageTestScreendump::~PageTestScreendump() = default;

void PageTestScreendump::initializePage()
{
    showTestPanel(m_ui->stackedWidget, m_ui->label, BusyPanel);
    verdict().reset();
    emit completeChanged();
    m_ui->labelPicture->setPixmap(QPixmap());
    // The wizard may be closed before the DSO answers.
    QPointer<PageTestScreendump> page(this);
    checkWizard()->visaDevice()->queryScreenDump([page](bool success, const QImage &picture) {
        if (page)
            page->screenDumped(success, picture);
    });
}

void PageTestScreendump::screenDumped(bool success, const QImage &picture)
{
    if (!success || picture.isNull()) {
        showTestPanel(m_ui->stackedWidget, m_ui->label, FailurePanel);
    } else {
        m_ui->labelPicture->setPixmap(QPixmap::fromImage(picture)
                                          .scaledToWidth(PictureWidth, Qt::FastTransformation)
                                          .scaledToHeight(PictureHeight, Qt::FastTransformation));
        showTestPanel(m_ui->stackedWidget, m_ui->label, ResultPanel);
    }
    emit completeChanged();
}

TestVerdict PageTestScreendump::verdict() const
{
    return TestVerdict(m_ui->radioButtonYes, m_ui->radioButtonNo, m_ui->plainTextEdit);
}

bool PageTestScreendump::requestFailed() const
{
    return m_ui->stackedWidget->currentIndex() == FailurePanel;
}

void PageTestScreendump::radioChanged()
{
    verdict().updateComment();
    emit completeChanged();
}

bool PageTestScreendump::isComplete() const
{
    return verdict().isAnswered() || requestFailed();
}

bool PageTestScreendump::validatePage()
{
    verdict().record(checkWizard(), requestFailed(), "Screenshot from DSO failed.",
                     "DSO Screenshot, OK");
    return true;
}

int PageTestScreendump::nextId() const
{
    // The wizard validates this page before it asks for the next id, so the
    // verdict given here counts.
    return checkWizard()->reportRequired() ? CheckWizard::FinishSendPage : CheckWizard::FinishPage;
}
