#pragma once

#include "wizard/checkwizardpage.h"

#include <QImage>

#include <QPixmap>

#include <memory>

namespace Ui {
class PageTestScreendump;
}

class TestVerdict;

// Last test: fetches a picture of the DSO's screen and asks the user whether
// it is correct. Leads to the report page when anything in the run asked for
// a report.
class PageTestScreendump : public CheckWizardPage
{
    Q_OBJECT

public:
    explicit PageTestScreendump(CheckWizard *wizard);
    ~PageTestScreendump() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;
    // The picture gives way: it shows smaller.
    bool giveUpHeight(int pixels) override;

private slots:
    void radioChanged();

private:
    void screenDumped(bool success, const QImage &picture);
    // The reduced picture, at most as high as the room it has.
    void showPicture();
    TestVerdict verdict() const;
    bool requestFailed() const;

    std::unique_ptr<Ui::PageTestScreendump> m_ui;
    QPixmap m_picture;
    int m_pictureRoom;
};
