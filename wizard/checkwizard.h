#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QVariantHash>
#include <QWizard>

#include <memory>

class VisaDevice;

// The program's only window. It leads the user from the welcome page through
// the version and VISA checks, the choice of a DSO, the optional test file and
// the tests to one of two final pages, and holds the state its pages share.
// There is no Back button, so every page is entered at most once per run.
class CheckWizard : public QWizard
{
    Q_OBJECT

public:
    // Fixed page ids; pages return them from nextId() and the lowest one starts.
    enum PageId {
        IntroPage = 0,
        VisaPage = 1,
        ChooseDsoPage = 2,
        ConfFilePage = 3,
        FinishSendPage = 4,
        FinishPage = 5,
        TestSetupPage = 6,
        TestSetupSendPage = 7,
        TestMeasPage = 8,
        TestScreendumpPage = 9,
        UpdatePage = 10,
    };

    CheckWizard();
    // Deletes the device, which closes its sessions, once no request of it runs.
    ~CheckWizard() override;

    // The instrument record of the chosen DSO; empty until one is selected.
    QVariantHash dsoConfig() const;
    void setDsoConfig(const QVariantHash &dsoConfig);

    // The setup read by the download test; empty until it succeeded.
    QByteArray setupData() const;
    void setSetupData(const QByteArray &setupData);

    // Whether the run ends with a report. Only ever grows from false to true.
    bool reportRequired() const;
    void setReportRequired(bool reportRequired);

    // The accepted test configuration file; empty when none is used.
    QJsonObject testFile() const;
    // Keeps the accepted test file, hands its "code" member to the device as
    // its driver script (an empty text when there is none) and asks for a report.
    void applyTestFile(const QJsonObject &file);

    // Replaces the device by a new one for the chosen instrument record, whose
    // binary blocks go to the report, and starts opening its session without
    // waiting for it.
    void createVisaDevice();
    // The session to the chosen DSO; null until the DSO choice was confirmed.
    VisaDevice *visaDevice() const;

    // Fits the window, with its frame, into the area (a screen's room beside
    // its task bar): the current page gives up what it can of its height, the
    // window shrinks to the area and moves into it. Done on each show and page
    // change with the window's own screen; callable with any area.
    void fitInto(const QRect &area);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToScreen();
    // QWizard takes a page's minimum size only when it lays the page out.
    void layOutCurrentPageAgain();

    QVariantHash m_dsoConfig;
    QByteArray m_setupData;
    bool m_reportRequired = false;
    QJsonObject m_testFile;
    std::unique_ptr<VisaDevice> m_device;
};
