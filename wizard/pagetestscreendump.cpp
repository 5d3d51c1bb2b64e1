#include "wizard/pagetestscreendump.h"

#include "app/logtexts.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testtiming.h"
#include "wizard/testverdict.h"

#include "ui_pagetestscreendump.h"

#include <QPixmap>
#include <QPointer>

namespace {
// The picture is shown reduced: first to this width, then to this height.
constexpr int PictureWidth = 300;
constexpr int PictureHeight = 200;
// As small as the picture is shown, on a screen too small for the page.
constexpr int SmallestPictureHeight = 60;
// Up to this many times wider than high, or higher than wide, a screen takes
// the two steps above. A stranger shape would end far wider than the page
// (2000 x 100 becomes 4000 x 200) or pass through a huge image on the way
// (10 x 4000 first becomes 300 x 120000), so it is fitted into the box in
// one step instead.
constexpr qint64 OrdinaryShapeLimit = 4;

QPixmap reducedPicture(const QImage &picture)
{
    const QSize size = picture.size();
    if (size.width() <= OrdinaryShapeLimit * size.height() &&
        size.height() <= OrdinaryShapeLimit * size.width()) {
        return QPixmap::fromImage(picture)
            .scaledToWidth(PictureWidth, Qt::FastTransformation)
            .scaledToHeight(PictureHeight, Qt::FastTransformation);
    }
    // A side shorter than a pixel still shows as one.
    const QSize fitted =
        size.scaled(PictureWidth, PictureHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QPixmap::fromImage(
        picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
}  // namespace

PageTestScreendump::PageTestScreendump(CheckWizard *wizard)
    : CheckWizardPage(wizard),
      m_ui(std::make_unique<Ui::PageTestScreendump>()),
      m_pictureRoom(PictureHeight)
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
    m_picture = QPixmap();
    showPicture();
    // The wizard may be closed before the DSO answers.
    QPointer<PageTestScreendump> page(this);
    const TestTiming timing(LogTexts::Screenshot.name);
    checkWizard()->visaDevice()->queryScreenDump(
        [page, timing](bool success, const QImage &picture) {
            timing.logEnd();
            if (page)
                page->screenDumped(success, picture);
        });
}

void PageTestScreendump::screenDumped(bool success, const QImage &picture)
{
    if (!success || picture.isNull()) {
        showTestPanel(m_ui->stackedWidget, m_ui->label, FailurePanel);
    } else {
        m_picture = reducedPicture(picture);
        showPicture();
        showTestPanel(m_ui->stackedWidget, m_ui->label, ResultPanel);
    }
    emit completeChanged();
}

bool PageTestScreendump::giveUpHeight(int pixels)
{
    m_pictureRoom = qMax(SmallestPictureHeight, PictureHeight - pixels);
    m_ui->labelPicture->setMinimumHeight(m_pictureRoom);
    showPicture();
    remeasure(m_ui->labelPicture);
    return true;
}

void PageTestScreendump::showPicture()
{
    m_ui->labelPicture->setPixmap(
        m_picture.height() > m_pictureRoom
            ? m_picture.scaledToHeight(m_pictureRoom, Qt::SmoothTransformation)
            : m_picture);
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
    verdict().record(checkWizard(), requestFailed(), LogTexts::Screenshot.rejected,
                     LogTexts::Screenshot.passed);
    return true;
}

int PageTestScreendump::nextId() const
{
    // The wizard validates this page before it asks for the next id, so the
    // verdict given here counts.
    return checkWizard()->reportRequired() ? CheckWizard::FinishSendPage : CheckWizard::FinishPage;
}
