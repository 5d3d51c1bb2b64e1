#include "reportstory.h"

#include "debugtext.h"
#include "drivers/vendorcontract.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>

#include <functional>

namespace ReportStory {

namespace {

const QRegularExpression LinePrefix(
    QStringLiteral("^(DEBUG|WARNING|CRITICAL|FATAL): (.*?:-?\\d+) - "));

const struct
{
    const char *name;
    Level level;
} Levels[] = {
    {"DEBUG", Level::Debug},
    {"WARNING", Level::Warning},
    {"CRITICAL", Level::Critical},
    {"FATAL", Level::Fatal},
};

// The I/O messages of a session (visa/visadevice.cpp); the first capture is
// the payload or number.
const struct
{
    Kind kind;
    QRegularExpression pattern;
} IoMessages[] = {
    {Kind::SessionOpened, QRegularExpression(QStringLiteral("^VISA\\.viOpen\\( (.*) \\) OK$"))},
    {Kind::Write, QRegularExpression(QStringLiteral("^viWrite\\( (.*) \\) called$"))},
    {Kind::WriteFailed, QRegularExpression(QStringLiteral("^viWrite\\( (.*) \\) failed$"))},
    {Kind::Read, QRegularExpression(QStringLiteral("^Received:  (.*)$"))},
    {Kind::ReadStatus, QRegularExpression(QStringLiteral("^result status:  (-?\\d+)$"))},
    {Kind::Timeout, QRegularExpression(QStringLiteral("^Changing VISA timeout to  (\\d+) ms$"))},
    {Kind::IoFailed, QRegularExpression(QStringLiteral("^(viRead\\(\\) (failed|stopped)|NI-VISA "
                                                       "Exception|sending command failed)"))},
};

// The messages of the search for DSOs: VISA's listing, the broadcast, DNS-SD
// and the candidates' answers.
const QRegularExpression DiscoveryMessage(QStringLiteral(
    "^(Discovery:|Try connection to:|Sending discover packet|Found potential DSO with bonjour|"
    "Bonjour |resolve |dev: |Could not open a session to the VISA Resource Manager|"
    "An error occurred while finding resources|An error occurred finding the next resource|"
    "-?\\d+  instruments, serial ports, and other resources found:)"));

const QRegularExpression ScriptPriority(
    QStringLiteral("^(\".*\") : match_dso\\(\\) returned:  (-?\\d+)$"));
const QRegularExpression ScriptChosen(QStringLiteral("^The priority is higher, using  (\".*\")$"));
const QRegularExpression TestFileDriver(
    QStringLiteral("^JS config file set as override for this VisaDevice:\\s+(\".*\")$"));
const QString Unserved = QStringLiteral("No driver script or built-in driver serves");
const QRegularExpression VisaInUse(QStringLiteral("^VISA library in use: (\".*\")(.*)$"));
const QRegularExpression MachineId(QStringLiteral("^Machine ID: (\".*\")$"));
const QRegularExpression ScriptCall(QStringLiteral("^##### Calling JS function ' (\".*\") '$"));
const QRegularExpression Measurement(QStringLiteral("^Measure Data # (\\d+)\\s+:\\s+(.*)$"));
const QString CommentsLine = QStringLiteral("Comments:");

// The test pages in the order the wizard shows them: the lines their
// verdicts log (the download asks no question), the driver script function
// each calls, and the failure panel's heading and text.
const struct
{
    const char *name;
    const char *function;
    const char *passed;
    const char *rejected;
    const char *panel;
} TestPages[] = {
    {"Setup download", "load_setup", nullptr, nullptr,
     "DSO Setup failed to download. An error occured when downloading a setup from the DSO."},
    {"Setup upload", "send_setup", "Setup send/received correctly",
     "Sending back setup to DSO failed.",
     "DSO Setup failed to upload. An error occured when uploading the setup to the DSO."},
    {"Measurements", "get_measure", "DSO measurement, OK", "Doing measurements from DSO failed.",
     "DSO measurement failed. An error occured when doing the measurement query."},
    {"Screenshot", "get_screenshot", "DSO Screenshot, OK", "Screenshot from DSO failed.",
     "DSO screendump failed. An error occured when doing the screendump."},
};
enum TestIndex { Download, Upload, Measurements, Screenshot, TestCount };

QVector<Entry> entriesOf(const QString &log)
{
    QVector<Entry> entries;
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QRegularExpressionMatch match = LinePrefix.match(line);
        if (!match.hasMatch() && !entries.isEmpty()) {
            // A message with line breaks of its own goes on here.
            entries.last().text += QLatin1Char('\n') + line;
            continue;
        }
        Entry entry;
        entry.line = i + 1;
        if (match.hasMatch()) {
            for (const auto &level : Levels) {
                if (match.capturedRef(1) == QLatin1String(level.name))
                    entry.level = level.level;
            }
            entry.source = match.captured(2);
            entry.text = line.mid(match.capturedEnd());
        } else {
            entry.text = line;
        }
        entries.append(entry);
    }
    return entries;
}

void classify(Entry &entry)
{
    for (const auto &message : IoMessages) {
        const QRegularExpressionMatch match = message.pattern.match(entry.text);
        if (!match.hasMatch())
            continue;
        entry.kind = message.kind;
        if (message.kind == Kind::ReadStatus || message.kind == Kind::Timeout)
            entry.status = match.capturedRef(1).toLongLong();
        else
            entry.payload = match.captured(1);
        return;
    }
    if (DiscoveryMessage.match(entry.text).hasMatch())
        entry.kind = Kind::Discovery;
}

// Each marker named by a write or a read takes a block of that marker: each
// session counts its markers from 1, so they recur. Only the wizard's own
// device hands its blocks to the report, and it is made after the discovery's
// devices, whose markers name no block: so the last marker named takes the
// last block of its name.
void linkBlocks(QVector<Entry> &entries, const QVector<ReportFile::Block> &blocks)
{
    QHash<QString, QVector<int>> unclaimed;
    for (int i = 0; i < blocks.size(); ++i)
        unclaimed[blocks.at(i).marker].append(i);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->kind != Kind::Write && entry->kind != Kind::Read)
            continue;
        auto found = unclaimed.find(DebugText::unquote(entry->payload));
        if (found != unclaimed.end() && !found->isEmpty())
            entry->block = found->takeLast();
    }
}

class Reader
{
public:
    Reader(const ReportFile::Report &report, Story &story) : m_report(report), m_story(story) {}

    void read()
    {
        m_story.entries = entriesOf(m_report.log);
        for (Entry &entry : m_story.entries)
            classify(entry);
        linkBlocks(m_story.entries, m_report.blocks);
        readSetting();
        readDso();
        readTests();
        readResults();
    }

private:
    const QVector<Entry> &entries() const { return m_story.entries; }

    int find(int from, const std::function<bool(const Entry &)> &accept, int to = -1) const
    {
        const int end = to < 0 ? entries().size() : to;
        for (int i = qMax(0, from); i < end; ++i) {
            if (accept(entries().at(i)))
                return i;
        }
        return -1;
    }

    int findText(int from, const QString &text) const
    {
        return find(from, [&text](const Entry &entry) { return entry.text == text; });
    }

    int findCall(int from, const char *function) const
    {
        const QString name = QString::fromLatin1(function);
        return find(from, [&name](const Entry &entry) {
            const QRegularExpressionMatch match = ScriptCall.match(entry.text);
            return match.hasMatch() && DebugText::unquote(match.captured(1)) == name;
        });
    }

    void readSetting()
    {
        for (int i = 0; i < entries().size(); ++i) {
            const QString &text = entries().at(i).text;
            QRegularExpressionMatch match = VisaInUse.match(text);
            if (match.hasMatch())
                m_story.visaLibrary = DebugText::unquote(match.captured(1)) + match.captured(2);
            match = MachineId.match(text);
            if (match.hasMatch()) {
                m_story.machineId = DebugText::unquote(match.captured(1));
                // The hardware information is logged just before, as JSON.
                if (i > 0 && entries().at(i - 1).text.startsWith(QLatin1Char('{')))
                    m_story.machineInfo = entries().at(i - 1).text;
            }
        }
    }

    void readDso()
    {
        int lastPriority = -1;
        for (int i = 0; i < entries().size(); ++i) {
            if (ScriptPriority.match(entries().at(i).text).hasMatch())
                lastPriority = i;
        }
        // The wizard's device is made for the chosen DSO: the scripts are
        // asked first, then its session opens.
        m_chosenOpen = find(lastPriority,
                            [](const Entry &entry) { return entry.kind == Kind::SessionOpened; });
        if (lastPriority < 0 || m_chosenOpen < 0)
            return;
        m_story.dsoChosen = true;
        Dso &dso = m_story.dso;
        dso.entry = m_chosenOpen;
        dso.resource = DebugText::unquote(entries().at(m_chosenOpen).payload);
        const QStringList parts = dso.resource.split(QStringLiteral("::"));
        if (dso.resource.startsWith(QLatin1String("TCPIP"), Qt::CaseInsensitive) &&
            parts.size() > 1)
            dso.address = parts.at(1);
        m_identityRead =
            find(m_chosenOpen, [](const Entry &entry) { return entry.kind == Kind::Read; });
        if (m_identityRead >= 0) {
            const QStringList fields =
                QString::fromUtf8(payloadBytes(m_report, entries().at(m_identityRead)))
                    .trimmed()
                    .split(QLatin1Char(','));
            QString *targets[] = {&dso.maker, &dso.model, &dso.serial, &dso.firmware};
            for (int f = 0; f < 4 && f < fields.size(); ++f)
                *targets[f] = fields.at(f).trimmed();
        }
        readDriver(lastPriority);
    }

    void readDriver(int lastPriority)
    {
        // The scripts asked for this DSO: back from the last answer to the
        // session opened before them.
        int first = lastPriority;
        while (first > 0 && entries().at(first - 1).kind != Kind::SessionOpened)
            --first;
        for (int i = first; i < m_chosenOpen; ++i) {
            const QString &text = entries().at(i).text;
            QRegularExpressionMatch match = ScriptPriority.match(text);
            if (match.hasMatch())
                m_story.driverWhy.append(
                    QStringLiteral("%1: match_dso() returned %2")
                        .arg(DebugText::unquote(match.captured(1)), match.captured(2)));
            match = ScriptChosen.match(text);
            if (match.hasMatch())
                m_story.driver = DebugText::unquote(match.captured(1));
        }
        if (m_story.driver.isEmpty()) {
            m_story.driver = QStringLiteral("built-in vendor class");
            m_story.driverWhy.prepend(
                QStringLiteral("no driver script claimed the DSO: the class for its maker serves"));
        } else {
            m_story.driverWhy.prepend(
                QStringLiteral("the driver script that claimed the DSO with the highest priority"));
        }
        const int testFile = find(m_chosenOpen, [](const Entry &entry) {
            return TestFileDriver.match(entry.text).hasMatch();
        });
        if (testFile >= 0) {
            m_story.driver =
                QStringLiteral("test file %1")
                    .arg(DebugText::unquote(
                        TestFileDriver.match(entries().at(testFile).text).captured(1)));
            m_story.driverWhy.prepend(
                QStringLiteral("a test file from support replaced the driver chosen for the DSO"));
        }
        if (find(m_chosenOpen,
                 [](const Entry &entry) { return entry.text.startsWith(Unserved); }) >= 0)
            m_story.driverWhy.append(
                QStringLiteral("no driver script or built-in class serves the tests"));
    }

    void readTests()
    {
        const int start = m_identityRead < 0 ? m_chosenOpen : m_identityRead + 1;
        bool ran = false;
        for (int t = 0; t < TestCount; ++t) {
            Test test;
            test.name = QString::fromLatin1(TestPages[t].name);
            const int passed = TestPages[t].passed
                                   ? findText(start, QString::fromLatin1(TestPages[t].passed))
                                   : -1;
            const int rejected = TestPages[t].rejected
                                     ? findText(start, QString::fromLatin1(TestPages[t].rejected))
                                     : -1;
            if (passed >= 0) {
                test.outcome = Outcome::Passed;
                test.entry = passed;
            } else if (rejected >= 0) {
                test.outcome = Outcome::Rejected;
                test.entry = rejected;
                const int comments = rejected + 1;
                if (comments + 1 < entries().size() && entries().at(comments).text == CommentsLine)
                    test.comment = DebugText::unquote(entries().at(comments + 1).text);
            }
            ran = ran || test.entry >= 0;
            m_story.tests.append(test);
        }
        // Any I/O after the DSO named itself, or a request nothing serves,
        // means the test pages were run; every page was passed before the
        // report was written.
        ran = ran || (m_story.dsoChosen && find(start, [](const Entry &entry) {
                                               return entry.kind == Kind::Write ||
                                                      entry.text.startsWith(Unserved);
                                           }) >= 0);
        m_testStart = start;
        if (!ran)
            return;
        const int setupEnd = firstOf(start, {Upload, Measurements, Screenshot});
        const int uploadEnd = firstOf(start, {Measurements, Screenshot});
        // The setup is the first block read; what goes back is the first
        // block written after it, before the measurements.
        const int setupRead = blockEntry(start, setupEnd, Kind::Read);
        if (setupRead >= 0) {
            m_story.setupRead = entries().at(setupRead).block;
            const int written = blockEntry(setupRead, uploadEnd, Kind::Write);
            if (written >= 0)
                m_story.setupWritten = entries().at(written).block;
        }
        Test &download = m_story.tests[Download];
        Test &upload = m_story.tests[Upload];
        const bool uploaded = upload.outcome != Outcome::NotRun ||
                              findCall(start, "send_setup") >= 0 || m_story.setupWritten >= 0;
        download.outcome = uploaded ? Outcome::Passed : Outcome::Failed;
        for (int t = 0; t < TestCount; ++t) {
            Test &test = m_story.tests[t];
            if (test.outcome == Outcome::NotRun && !(t == Upload && !uploaded)) {
                test.outcome = Outcome::Failed;
                test.panel = QString::fromLatin1(TestPages[t].panel);
            }
        }
    }

    // The first message of any of the given tests: its script call or its verdict.
    int firstOf(int from, std::initializer_list<int> tests) const
    {
        int first = entries().size();
        for (int t : tests) {
            const int call = findCall(from, TestPages[t].function);
            if (call >= 0)
                first = qMin(first, call);
            if (m_story.tests.at(t).entry >= 0)
                first = qMin(first, m_story.tests.at(t).entry);
        }
        return first;
    }

    int blockEntry(int from, int to, Kind kind) const
    {
        return find(
            from, [kind](const Entry &entry) { return entry.kind == kind && entry.block >= 0; },
            to);
    }

    void readResults()
    {
        if (!m_story.dsoChosen)
            return;
        bool waveform = false;
        for (int i = m_testStart; i < entries().size(); ++i) {
            const Entry &entry = entries().at(i);
            const QRegularExpressionMatch call = ScriptCall.match(entry.text);
            if (call.hasMatch())
                waveform = DebugText::unquote(call.captured(1)) == QLatin1String("get_waveform");
            const QRegularExpressionMatch value = Measurement.match(entry.text);
            if (value.hasMatch())
                m_story.measurements.append(
                    QStringLiteral("Channel %1: %2").arg(value.captured(1), value.captured(2)));
            if (entry.kind != Kind::Read || entry.block < 0)
                continue;
            if (waveform)
                m_story.waveforms.append(entry.block);
            else if (!imageFormat(withoutBlockHeader(m_report.blocks.at(entry.block).data))
                          .isEmpty())
                m_story.screenshot = entry.block;
        }
    }

    const ReportFile::Report &m_report;
    Story &m_story;
    int m_chosenOpen = -1;
    int m_identityRead = -1;
    int m_testStart = 0;
};

}  // namespace

Story read(const ReportFile::Report &report)
{
    Story story;
    Reader(report, story).read();
    return story;
}

QByteArray payloadBytes(const ReportFile::Report &report, const Entry &entry)
{
    if (entry.block >= 0)
        return report.blocks.at(entry.block).data;
    return DebugText::unquote(entry.payload).toUtf8();
}

QString imageFormat(const QByteArray &bytes, QSize *size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QString();
    if (size)
        *size = reader.size();
    return QString::fromLatin1(reader.format());
}

QByteArray withoutBlockHeader(const QByteArray &block)
{
    return block.startsWith('#') ? VendorContract::removeBlockHeader(block) : block;
}

}  // namespace ReportStory
