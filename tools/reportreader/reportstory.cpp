/*
 * Rebuilds what happened in a DSO check from the report's log text and its blocks. The log becomes
 * a list of entries, their kinds are found by matching their texts, and reads and writes are
 * joined to the blocks they name; later stages refer to entries and blocks by index. Reader then
 * works through setting, DSO, tests, results and verdict in that order, since later stages lean on
 * what earlier ones left in the Story or in its own members. The patterns and texts in the tables
 * must match the wording the program logs, or the event goes unseen.
 */
#include "reportstory.h"

#include "app/logtexts.h"
#include "debugtext.h"
#include "drivers/devicefactory.h"
#include "drivers/vendorcontract.h"
#include "visa/visadevice.h"
#include "visa/visatypes.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace ReportStory {

namespace {

// Capture 1 is the level, capture 2 the source with its line number. The lazy match stops at the
// first colon, number and dash: "DEBUG: a.cpp:12 - text" gives "a.cpp:12" and leaves "text" as the
// message.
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
// the payload or number, a hexadecimal one for the VISA library's report.
const struct
{
    Kind kind;
    QRegularExpression pattern;
    // When set, classify() reads the first capture in base 16 into the entry's status. The last
    // IoFailed row captures words and not a code, so it sets neither status nor payload.
    bool hexadecimal;
} IoMessages[] = {
    {Kind::SessionOpened, QRegularExpression(QStringLiteral("^VISA\\.viOpen\\( (.*) \\) OK$")),
     false},
    {Kind::Write, QRegularExpression(QStringLiteral("^viWrite\\( (.*) \\) called$")), false},
    {Kind::WriteFailed, QRegularExpression(QStringLiteral("^viWrite\\( (.*) \\) failed$")), false},
    {Kind::Read, QRegularExpression(QStringLiteral("^Received:  (.*)$")), false},
    {Kind::ReadStatus, QRegularExpression(QStringLiteral("^result status:  (-?\\d+)$")), false},
    {Kind::Timeout, QRegularExpression(QStringLiteral("^Changing VISA timeout to  (\\d+) ms$")),
     false},
    {Kind::IoFailed,
     QRegularExpression(QStringLiteral("^NI-VISA Exception: .* error code  ([0-9a-f]+)$")), true},
    {Kind::IoFailed,
     QRegularExpression(QStringLiteral("^(viRead\\(\\) (failed|stopped)|sending command failed)")),
     false},
};

// The marker a session names a block by; its letters are no answer.
const QRegularExpression Marker(QStringLiteral("^DATA_(RECEIVED|WRITTEN)_\\d+$"));

// The messages of the search for DSOs: VISA's listing, the broadcast, DNS-SD
// and the candidates' answers.
const QRegularExpression DiscoveryMessage(QStringLiteral(
    "^(Discovery:|Try connection to:|Sending discover packet|Found potential DSO with bonjour|"
    "Bonjour |resolve |dev: |Could not open a session to the VISA Resource Manager|"
    "An error occurred while finding resources|An error occurred finding the next resource|"
    "-?\\d+  instruments, serial ports, and other resources found:)"));

// The identity a DSO of the discovery gave: its resource, maker and model.
const QString QuotedValue = QStringLiteral("(\"(?:[^\"\\\\]|\\\\.)*\")");
// arg() puts the same quoted pattern, with its own capture group, in place of each %1, so captures
// 1 to 3 are resource, maker and model. QuotedValue must stay defined above this line, because
// constants of one source file are initialised in their order.
const QRegularExpression DiscoveredIdentity(
    QStringLiteral("^Discovery: (?:candidate|VISA resource) %1 answered \\*IDN\\? as %1 %1")
        .arg(QuotedValue));
// Capture 1 is the script's quoted path, capture 2 its priority. The last line of this form in the
// log is where readDso() places the choice of a driver for the DSO under test.
const QRegularExpression ScriptPriority(
    QStringLiteral("^(\".*\") : match_dso\\(\\) returned:  (-?\\d+)$"));
const QRegularExpression ScriptChosen(QStringLiteral("^The priority is higher, using  (\".*\")$"));
const QRegularExpression TestFileDriver(
    QStringLiteral("^JS config file set as override for this VisaDevice:\\s+(\".*\")$"));
// Compared with the beginning of a message in readDriver() and readTests(). The last row of
// FailureMessages repeats these words, so the two must change together.
const QString Unserved = QStringLiteral("No driver script or built-in driver serves");
const QRegularExpression VisaInUse(QStringLiteral("^VISA library in use: (\".*\")(.*)$"));
const QRegularExpression MachineId(QStringLiteral("^Machine ID: (\".*\")$"));
const QRegularExpression ScriptCall(QStringLiteral("^##### Calling JS function ' (\".*\") '$"));
const QRegularExpression Measurement(QStringLiteral("^Measure Data # (\\d+)\\s+:\\s+(.*)$"));
const QRegularExpression ScriptException(
    QStringLiteral("^Uncaught exception(?: in (.*?))? at line\\s+(-?\\d+)\\s*:\\s*(.*)$"));
// The texts shared with the program are escaped, so that a dot or a bracket in them would match
// literally.
const QRegularExpression ProgramLine(QStringLiteral("^%1 (\".*\") %2 (\".*\")$")
                                         .arg(QRegularExpression::escape(LogTexts::ProgramVersion),
                                              QRegularExpression::escape(LogTexts::Platform)));
const QRegularExpression DurationLine(QStringLiteral("^%1 (\".*\") %2 (\\d+) %3$")
                                          .arg(QRegularExpression::escape(LogTexts::Test),
                                               QRegularExpression::escape(LogTexts::Took),
                                               QRegularExpression::escape(LogTexts::Milliseconds)));
const QString CommentsLine = QStringLiteral("Comments:");

// What each test page calls in a driver script, and the failure panel's
// text, in the order of LogTexts::TestPages.
const struct
{
    // Compared by findCall() with the log's script calls, to tell where a test begins.
    const char *function;
    // Copied into a failed test's panel; the log is not searched for it.
    const char *panel;
} TestPages[] = {
    {"load_setup",
     "DSO Setup failed to download. An error occured when downloading a setup from the DSO."},
    {"send_setup",
     "DSO Setup failed to upload. An error occured when uploading the setup to the DSO."},
    {"get_measure", "DSO measurement failed. An error occured when doing the measurement query."},
    {"get_screenshot", "DSO screendump failed. An error occured when doing the screendump."},
};
// These values index TestPages, LogTexts::TestPages, the story's tests and m_spans alike. The
// assertion below compares the number of rows and not their order, so a reordering must be made in
// each table by hand.
enum TestIndex { Download, Upload, Measurements, Screenshot, TestCount };
static_assert(std::size(TestPages) == TestCount && std::size(LogTexts::TestPages) == TestCount,
              "one row per test page");

// VISA statuses by name, and what an error among them means for the check.
const struct
{
    ViStatus status;
    const char *name;
    // Null for a status that is no error; statusSummary() passes over such rows.
    const char *summary;
} VisaStatuses[] = {
    {VI_SUCCESS, "answer complete", nullptr},
    {VI_SUCCESS_TERM_CHAR, "answer complete", nullptr},
    {VI_SUCCESS_MAX_CNT, "more to read", nullptr},
    {VI_ERROR_TMO, "timeout", "the DSO did not answer in time"},
    {VI_ERROR_CONN_LOST, "connection lost", "the DSO dropped the link"},
    {VI_ERROR_IO, "I/O error", "the link to the DSO failed"},
    {VI_ERROR_RSRC_NFOUND, "resource not found", "the DSO was not found"},
};

// Messages that say why a request failed, by their beginning, and what
// that means for the check. The VISA statuses come before them.
const struct
{
    // The first row that begins the message wins, so a longer beginning must stand before a
    // shorter one that it starts with.
    const char *begins;
    const char *summary;
} FailureMessages[] = {
    {"viRead() stopped", "the DSO's answer was too long"},
    {"Uncaught exception", "the driver script failed"},
    {"Scripts stopped", "the driver script was stopped"},
    {"Failed to find js function", "the driver script lacks the function"},
    {"image is null", "the picture does not decode"},
    {"Block answer shorter than its header", "the DSO's block was cut short"},
    {"No number in measurement answer", "the DSO's answer holds no number"},
    {"No value in measurement answer", "the DSO's answer holds no number"},
    {"No value after the name of channel", "the DSO's answer holds no number"},
    {"No measurement of channel", "the DSO's answer holds no number"},
    {"Wrong answer", "the DSO gave a wrong answer"},
    {"No driver script or built-in driver serves", "no driver serves this test"},
};

// The cast keeps the low 32 bits, so a negative status shows in VISA's usual form: -1073807339
// becomes BFFF0015. Shorter values are padded with zeros to eight digits.
QString statusHex(qint64 status)
{
    return QStringLiteral("%1").arg(quint32(status), 8, 16, QLatin1Char('0')).toUpper();
}

QVector<Entry> entriesOf(const QString &log)
{
    QVector<Entry> entries;
    int number = 0;
    for (const QStringRef &line : log.splitRef(QLatin1Char('\n'))) {
        ++number;
        const QRegularExpressionMatch match = LinePrefix.match(line);
        if (!match.hasMatch() && !entries.isEmpty()) {
            // A message with line breaks of its own goes on here.
            entries.last().text += QLatin1Char('\n') + line;
            continue;
        }
        // A line without a prefix gets here only as the first of the log. It becomes an entry of
        // its own, with no source and the default level.
        Entry entry;
        entry.line = number;
        if (match.hasMatch()) {
            for (const auto &level : Levels) {
                if (match.capturedRef(1) == QLatin1String(level.name))
                    entry.level = level.level;
            }
            entry.source = match.captured(2);
            entry.text = line.mid(match.capturedEnd()).toString();
        } else {
            entry.text = line.toString();
        }
        entries.append(entry);
    }
    return entries;
}

// Gives the entry its kind from the text alone, trying the I/O patterns before the discovery
// messages, so the I/O done during the discovery is still marked as I/O. An entry that matches
// neither keeps its default kind.
void classify(Entry &entry)
{
    for (const auto &message : IoMessages) {
        const QRegularExpressionMatch match = message.pattern.match(entry.text);
        if (!match.hasMatch())
            continue;
        entry.kind = message.kind;
        // The code is parsed as unsigned and then cast to a signed 32-bit value, so errors come
        // out negative: bfff0015 becomes -1073807339. The later comparisons with VI_SUCCESS depend
        // on that. A Timeout keeps its milliseconds in the same field.
        if (message.hexadecimal)
            entry.status = qint32(match.capturedRef(1).toUInt(nullptr, 16));
        else if (message.kind == Kind::ReadStatus || message.kind == Kind::Timeout)
            entry.status = match.capturedRef(1).toLongLong();
        else if (message.kind != Kind::IoFailed)
            entry.payload = match.captured(1);
        return;
    }
    if (DiscoveryMessage.match(entry.text).hasMatch())
        entry.kind = Kind::Discovery;
}

// The kinds whose payload is data sent or received and so may be a marker. SessionOpened has a
// payload too, but that is a resource name.
bool carriesBytes(Kind kind)
{
    return kind == Kind::Write || kind == Kind::WriteFailed || kind == Kind::Read;
}

// Each marker named by a write or a read takes a block of that marker: each
// session counts its markers from 1, so they recur. Only the wizard's own
// device hands its blocks to the report, and it is made after the discovery's
// devices, whose markers name no block: so the last marker named takes the
// last block of its name.
void linkBlocks(QVector<Entry> &entries, const QVector<ReportFile::Block> &blocks)
{
    // Block indexes by marker, in the report's order, so that takeLast() during the backward walk
    // pairs the latest entry with the latest block.
    QHash<QString, QVector<int>> unclaimed;
    for (int i = 0; i < blocks.size(); ++i)
        unclaimed[blocks.at(i).marker].append(i);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (!carriesBytes(entry->kind))
            continue;
        // If two sessions read DATA_RECEIVED_1 and the report has one block of that name, the
        // later read gets the block and the earlier one is flagged as missing its block. A payload
        // that names no block and does not look like a marker is plain text and gets neither.
        const QString shown = DebugText::unquote(entry->payload);
        auto found = unclaimed.find(shown);
        if (found != unclaimed.end() && !found->isEmpty())
            entry->block = found->takeLast();
        else
            entry->missingBlock = Marker.match(shown).hasMatch();
    }
}

// Fills one Story from one Report, both held by reference, so they must outlive it. The data
// members carry log positions from one stage to the next.
class Reader
{
public:
    Reader(const ReportFile::Report &report, Story &story) : m_report(report), m_story(story) {}

    // Blocks can be linked once the kinds are known, and the DSO's identity may itself sit in a
    // block, so both steps come before readDso(). readTests() needs the start that readDso()
    // finds, and readResults() needs the spans and outcomes that readTests() leaves.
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
        readVerdict();
    }

private:
    // A half-open range [begin, end) of entry indexes. A begin of -1 means that no span was worked
    // out for the test.
    struct Span
    {
        int begin = -1;
        int end = -1;
    };

    const QVector<Entry> &entries() const { return m_story.entries; }

    // Returns the first accepted entry in [from, to), or -1. A negative to means the end of the
    // log and one beyond the end is cut to it; a negative from starts at 0.
    int find(int from, const std::function<bool(const Entry &)> &accept, int to = -1) const
    {
        const int end = to < 0 ? entries().size() : qMin(to, entries().size());
        for (int i = qMax(0, from); i < end; ++i) {
            if (accept(entries().at(i)))
                return i;
        }
        return -1;
    }

    // The entry's whole text must be equal. A null text, for a page without such a message, finds
    // nothing.
    int findText(int from, const char *text) const
    {
        if (!text)
            return -1;
        const QString wanted = QString::fromLatin1(text);
        return find(from, [&wanted](const Entry &entry) { return entry.text == wanted; });
    }

    // Compares the complete function name after unquoting, so a longer name that merely begins the
    // same is no match.
    int findCall(int from, const char *function) const
    {
        const QString name = QString::fromLatin1(function);
        return find(from, [&name](const Entry &entry) {
            const QRegularExpressionMatch match = ScriptCall.match(entry.text);
            return match.hasMatch() && DebugText::unquote(match.captured(1)) == name;
        });
    }

    // For the VISA library and the machine ID the last line in the log wins; for version and
    // platform it is the first that gives a version.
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
            match = ProgramLine.match(text);
            if (match.hasMatch() && m_story.version.isEmpty()) {
                m_story.version = DebugText::unquote(match.captured(1));
                m_story.platform = DebugText::unquote(match.captured(2));
            }
        }
    }

    // Takes the last priority a driver script returned as the point where the DSO was chosen, and
    // the next session opened as that DSO's. Without a priority line it leaves before setting
    // dsoChosen, which nothingRan() then reports.
    void readDso()
    {
        int lastPriority = -1;
        for (int i = 0; i < entries().size(); ++i) {
            if (ScriptPriority.match(entries().at(i).text).hasMatch())
                lastPriority = i;
        }
        // The wizard's device is made for the chosen DSO: the scripts are
        // asked first, then its session opens.
        if (lastPriority < 0)
            return;
        m_story.dsoChosen = true;
        // A provisional start for the tests; readIdentity() moves it to the opened session or past
        // the identity answer.
        m_start = lastPriority + 1;
        m_chosenOpen = find(lastPriority,
                            [](const Entry &entry) { return entry.kind == Kind::SessionOpened; });
        Dso &dso = m_story.dso;
        if (m_chosenOpen < 0)
            readDiscoveredIdentity(lastPriority);
        else
            readIdentity();
        // The class the program would build for this identity, as it builds it.
        const int type = VisaDevice::typeCodeOf(dso.maker);
        // Type 0 stands for a maker without a built-in class. For other types the device is
        // constructed just to ask its class name, and is destroyed at the end of this block.
        if (type != 0) {
            const std::unique_ptr<VisaDevice> device(
                DeviceFactory::construct(type, dso.model, dso.resource));
            m_story.builtInClass = QString::fromLatin1(device->metaObject()->className());
        }
        readDriver(lastPriority);
    }

    // The report was written before the chosen DSO's session opened: its
    // identity is the discovery's, when only one DSO answered there.
    void readDiscoveredIdentity(int scripts)
    {
        QString resource;
        for (int i = 0; i < scripts; ++i) {
            const QRegularExpressionMatch match = DiscoveredIdentity.match(entries().at(i).text);
            if (!match.hasMatch())
                continue;
            if (!resource.isNull() && resource != match.captured(1))
                return;
            resource = match.captured(1);
            m_story.dso.resource = DebugText::unquote(resource);
            m_story.dso.maker = DebugText::unquote(match.captured(2));
            m_story.dso.model = DebugText::unquote(match.captured(3));
        }
    }

    // Takes the first read after the session opened as the answer to *IDN?, whose fields come in
    // the order maker, model, serial, firmware. Missing fields are left as they were and extra
    // ones are dropped.
    void readIdentity()
    {
        Dso &dso = m_story.dso;
        dso.entry = m_chosenOpen;
        m_start = m_chosenOpen;
        dso.resource = DebugText::unquote(entries().at(m_chosenOpen).payload);
        const QStringList parts = dso.resource.split(QStringLiteral("::"));
        // The host is the second part of a TCPIP resource: TCPIP0::scope::INSTR gives "scope". For
        // other links, such as USB, address is not set.
        if (dso.resource.startsWith(QLatin1String("TCPIP"), Qt::CaseInsensitive) &&
            parts.size() > 1)
            dso.address = parts.at(1);
        m_identityRead =
            find(m_chosenOpen, [](const Entry &entry) { return entry.kind == Kind::Read; });
        // The answer goes through payloadBytes() because the log may show a marker in its place.
        // Without a read, the maker stays empty and the tests are looked for from the session's
        // opening.
        if (m_identityRead >= 0) {
            const QStringList fields =
                QString::fromUtf8(payloadBytes(m_report, entries().at(m_identityRead)))
                    .trimmed()
                    .split(QLatin1Char(','));
            QString *targets[] = {&dso.maker, &dso.model, &dso.serial, &dso.firmware};
            for (int f = 0; f < 4 && f < fields.size(); ++f)
                *targets[f] = fields.at(f).trimmed();
            m_start = m_identityRead + 1;
        }
    }

    void readDriver(int lastPriority)
    {
        // The scripts asked for this DSO: back from the last answer to the
        // session opened before them.
        int first = lastPriority;
        // Stops just after the previous session opened, or at the start of the log. Answers from
        // an earlier round of scripts lie before that point and stay out of the list.
        while (first > 0 && entries().at(first - 1).kind != Kind::SessionOpened)
            --first;
        QString chosen;
        const int scriptsEnd = m_chosenOpen >= 0 ? m_chosenOpen : entries().size();
        for (int i = first; i < scriptsEnd; ++i) {
            const QString &text = entries().at(i).text;
            QRegularExpressionMatch match = ScriptPriority.match(text);
            if (match.hasMatch())
                m_story.scripts.append(
                    {DebugText::unquote(match.captured(1)), match.capturedRef(2).toInt()});
            // A later line of this form replaces an earlier one. If the scripts answer 5, 3 and 8
            // and such a line follows the 5 and the 8, the third script remains.
            match = ScriptChosen.match(text);
            if (match.hasMatch())
                chosen = DebugText::unquote(match.captured(1));
        }
        // Turns the path into an index into scripts. If no path matches, chosenScript stays as it
        // was and the driver falls to the built-in class or to none.
        for (int s = 0; s < m_story.scripts.size(); ++s) {
            if (m_story.scripts.at(s).path == chosen)
                m_story.chosenScript = s;
        }
        const QString maker = m_story.dso.maker;
        if (m_story.chosenScript >= 0) {
            m_story.driver = chosen;
            m_story.driverWhy.append(
                QStringLiteral("the driver script that claimed the DSO with the highest priority"));
        } else if (!m_story.builtInClass.isEmpty()) {
            m_story.driver = QStringLiteral("built-in class %1").arg(m_story.builtInClass);
            m_story.driverWhy.append(
                QStringLiteral("no driver script claimed the DSO: the built-in class for its "
                               "maker \"%1\" serves")
                    .arg(maker));
        } else {
            m_story.driverWhy.append(QStringLiteral("no driver script claimed the DSO and no "
                                                    "built-in class serves its maker \"%1\"")
                                         .arg(maker));
        }
        m_testFile = find(lastPriority, [](const Entry &entry) {
            return TestFileDriver.match(entry.text).hasMatch();
        });
        // The test file takes over the driver text, while scripts, chosenScript and builtInClass
        // keep the choice it replaced. Its reason goes to the front of driverWhy and the earlier
        // one stays behind it.
        if (m_testFile >= 0) {
            m_story.driver =
                QStringLiteral("test file %1")
                    .arg(DebugText::unquote(
                        TestFileDriver.match(entries().at(m_testFile).text).captured(1)));
            m_story.driverWhy.prepend(
                QStringLiteral("a test file from support replaced the driver chosen for the DSO"));
        }
        if (find(lastPriority,
                 [](const Entry &entry) { return entry.text.startsWith(Unserved); }) >= 0)
            m_story.driverWhy.append(
                QStringLiteral("no driver script or built-in class serves the tests"));
    }

    // Why no test ran at all.
    Cause nothingRan() const
    {
        // The conditions follow the progress of a check, and the first that holds is the answer;
        // each later one relies on those above having failed.
        if (!m_story.dsoChosen)
            return {QStringLiteral("no DSO was chosen"), QString(), -1};
        if (m_story.dso.maker.isEmpty())
            return {QStringLiteral("the log ends before the chosen DSO named itself"), QString(),
                    -1};
        if (VisaDevice::typeCodeOf(m_story.dso.maker) == 0 && m_testFile < 0)
            return {QStringLiteral("the wizard tests a DSO of no known maker only with a test "
                                   "file from support, and none was given"),
                    QString(), -1};
        return {QStringLiteral("the log ends before the tests"), QString(), -1};
    }

    // Works in two passes. The first collects what the log states outright: verdicts, comments and
    // duration lines. The second gives the tests their spans of messages and turns a missing
    // verdict into a failure with a cause. If no sign of a test is found in between, the second
    // pass is skipped.
    void readTests()
    {
        const int start = m_start;
        bool ran = false;
        int durations[TestCount];
        for (int t = 0; t < TestCount; ++t) {
            const LogTexts::TestPage &page = LogTexts::TestPages[t];
            Test test;
            test.name = QString::fromLatin1(page.name);
            const int passed = findText(start, page.passed);
            const int rejected = findText(start, page.rejected);
            // If both texts occur after start, passed wins, whatever their order.
            if (passed >= 0) {
                test.outcome = Outcome::Passed;
                test.entry = passed;
            } else if (rejected >= 0) {
                test.outcome = Outcome::Rejected;
                test.entry = rejected;
                // The user's words follow the rejection as two more entries, "Comments:" and the
                // text. The bounds check covers a log that ends before them.
                const int comments = rejected + 1;
                if (comments + 1 < entries().size() && entries().at(comments).text == CommentsLine)
                    test.comment = DebugText::unquote(entries().at(comments + 1).text);
            }
            durations[t] = find(start, [&test](const Entry &entry) {
                const QRegularExpressionMatch match = DurationLine.match(entry.text);
                return match.hasMatch() && DebugText::unquote(match.captured(1)) == test.name;
            });
            if (durations[t] >= 0)
                test.milliseconds =
                    DurationLine.match(entries().at(durations[t]).text).capturedRef(2).toLongLong();
            ran = ran || test.entry >= 0 || durations[t] >= 0;
            m_story.tests.append(test);
        }
        // Any I/O after the DSO named itself, or a request nothing serves,
        // means the test pages were run; every page was passed before the
        // report was written.
        ran = ran || (m_story.dsoChosen && find(start, [](const Entry &entry) {
                                               return entry.kind == Kind::Write ||
                                                      entry.kind == Kind::WriteFailed ||
                                                      entry.text.startsWith(Unserved);
                                           }) >= 0);
        // The tests keep their outcome and share one cause. m_spans stays unset, which
        // readScreenshot() checks.
        if (!ran) {
            for (Test &test : m_story.tests)
                test.cause = nothingRan();
            return;
        }
        // Must come after the first pass, whose verdicts bound its search, and before uploaded is
        // worked out, which reads setupWritten.
        readSetups(start);
        Test &upload = m_story.tests[Upload];
        // One trace is enough: a verdict, a duration line, a script call or a block sent back.
        // Since the upload sends back what was downloaded, it also proves the download, even if
        // that has no verdict of its own.
        const bool uploaded = upload.outcome != Outcome::NotRun || durations[Upload] >= 0 ||
                              findCall(start, "send_setup") >= 0 || m_story.setupWritten >= 0;
        if (uploaded)
            m_story.tests[Download].outcome = Outcome::Passed;

        // Each test's messages: from the end of the one before to its own
        // duration line or verdict; without either, to where a later test
        // shows itself.
        int position = start;
        // For example, with position 40, a verdict at 58 and a duration line at 60, the span is
        // [40, 60) and the next test starts at 61.
        for (int t = 0; t < TestCount; ++t) {
            Test &test = m_story.tests[t];
            // The upload stays NotRun, so readVerdict() does not list it as failed. Position is
            // not moved, so the measurements' span begins where the upload's would have.
            if (t == Upload && !uploaded) {
                test.cause = {QStringLiteral("the setup download failed: there was no setup to "
                                             "send back"),
                              QString(), -1};
                continue;
            }
            const int verdict = test.entry;
            const int end = durations[t] >= 0 ? durations[t]
                            : verdict >= 0    ? verdict
                                              : laterTestBegins(t, position, durations);
            m_spans[t] = {position, end};
            // Tests are known to have run by now, so a missing verdict counts as a failure. The
            // entry points at the cause, or at the duration line if the cause has no place in the
            // log.
            if (test.outcome == Outcome::NotRun) {
                test.outcome = Outcome::Failed;
                test.panel = QString::fromLatin1(TestPages[t].panel);
                test.cause = causeIn(position, end);
                test.entry = test.cause.entry >= 0 ? test.cause.entry : durations[t];
            }
            // The verdict and the duration line may come in either order, so the next test starts
            // behind the later of the two. With a cause alone it starts at the following request;
            // with none of them position stays.
            const int last = qMax(durations[t], verdict);
            if (last >= 0)
                position = last + 1;
            else if (test.cause.entry >= 0)
                position = nextRequest(test.cause.entry);
            // The download asks no question: its duration line tells it ended.
            if (test.entry < 0)
                test.entry = durations[t];
        }
    }

    // Where a test after t shows itself first: its script call, its duration
    // line or its verdict; the log's end when none does.
    int laterTestBegins(int t, int from, const int *durations) const
    {
        // Starts at the log's end and moves back to the earliest sign found. readTests() handles
        // the tests in rising order, so a later test's entry is still its verdict or -1 here, and
        // -1 fails the comparison with from.
        int first = entries().size();
        for (int later = t + 1; later < TestCount; ++later) {
            for (int index : {findCall(from, TestPages[later].function), durations[later],
                              m_story.tests.at(later).entry}) {
                if (index >= from)
                    first = qMin(first, index);
            }
        }
        return first;
    }

    // A request begins with a write: the first after a failure's message is
    // the next request's, as far as the log tells.
    int nextRequest(int failure) const
    {
        // If no write follows, the position just past the failure is used, so that the next test
        // does not take the same message for its own cause.
        const int write = find(failure + 1, [](const Entry &entry) {
            return entry.kind == Kind::Write || entry.kind == Kind::WriteFailed;
        });
        return write >= 0 ? write : failure + 1;
    }

    // The setup is the first block read; what goes back is the first block
    // written after it, before the measurements.
    void readSetups(int start)
    {
        // The search for the setup must end where the upload, or a later test if the upload left
        // no trace, shows itself. Otherwise a block read for a measurement or a picture could pass
        // for the setup.
        const int setupEnd = firstOf(start, {Upload, Measurements, Screenshot});
        const int uploadEnd = firstOf(start, {Measurements, Screenshot});
        const int setupRead = blockEntry(start, setupEnd, {Kind::Read});
        if (setupRead < 0)
            return;
        // An index into the report's blocks, as setupWritten is, whereas a test's entry points
        // into the log.
        m_story.setupRead = entries().at(setupRead).block;
        const int written = blockEntry(setupRead, uploadEnd, {Kind::Write, Kind::WriteFailed});
        if (written >= 0)
            m_story.setupWritten = entries().at(written).block;
    }

    // The first message of any of the given tests: its script call or its verdict.
    int firstOf(int from, std::initializer_list<int> tests) const
    {
        // Starts from the log's end, which is the result when none of the tests left a trace.
        // Duration lines are not consulted here, unlike in laterTestBegins().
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

    // Finds the first entry of the given kinds that has a linked block. A marker whose block is
    // not in the report does not count.
    int blockEntry(int from, int to, std::initializer_list<Kind> kinds) const
    {
        return find(
            from,
            [kinds](const Entry &entry) {
                return entry.block >= 0 &&
                       std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end();
            },
            to);
    }

    // The command the request last sent before a message.
    QString commandBefore(int index) const
    {
        // Starts at the given entry itself and may go back to the start of the log, so after a run
        // of reads it still finds the write they answer. A null string means that no write came
        // before.
        for (int i = index; i >= 0; --i) {
            const Entry &entry = entries().at(i);
            if (entry.kind == Kind::Write || entry.kind == Kind::WriteFailed)
                return DebugText::unquote(entry.payload);
        }
        return QString();
    }

    // The first message in [begin, end) that says why a request failed: a
    // VISA error on the command it hit, a write that failed, a script error,
    // a failure the program names; else the first warning.
    Cause causeIn(int begin, int end) const
    {
        // The whole range is searched with causeAt() before warnings are considered, so a named
        // failure wins over an earlier plain warning. causeAt() does not look at the level: a VISA
        // error logged as DEBUG counts.
        for (int i = qMax(0, begin); i < end && i < entries().size(); ++i) {
            const Cause cause = causeAt(i);
            if (cause.entry >= 0)
                return cause;
        }
        const int warning = find(
            begin, [](const Entry &entry) { return entry.level != Level::Debug; }, end);
        if (warning >= 0)
            return {entries().at(warning).text, QString(), warning};
        return {QStringLiteral("the log names no error: see the I/O"), QString(), -1};
    }

    Cause causeAt(int index) const
    {
        const Entry &entry = entries().at(index);
        // VISA errors are negative, so completion codes such as VI_SUCCESS_MAX_CNT are no failure.
        // A status of -1073807339 after a write of *IDN? gives the text "timeout (BFFF0015) on"
        // followed by that command, and the summary "the DSO did not answer in time".
        const bool visaError = (entry.kind == Kind::IoFailed && entry.status < VI_SUCCESS) ||
                               (entry.kind == Kind::ReadStatus && entry.status < VI_SUCCESS);
        if (visaError) {
            const QString status =
                QStringLiteral("%1 (%2)").arg(statusName(entry.status), statusHex(entry.status));
            const QString command = commandBefore(index);
            return {command.isNull() ? status : QStringLiteral("%1 on `%2`").arg(status, command),
                    statusSummary(entry.status), index};
        }
        if (entry.kind == Kind::WriteFailed)
            return {
                QStringLiteral("the write of `%1` failed").arg(DebugText::unquote(entry.payload)),
                QStringLiteral("a command could not be sent"), index};
        for (const auto &failure : FailureMessages) {
            if (!entry.text.startsWith(QLatin1String(failure.begins)))
                continue;
            // A script exception is rebuilt from its function, line and text, with the function
            // left out when the log gives none. The table's other messages are passed on as
            // logged.
            const QRegularExpressionMatch script = ScriptException.match(entry.text);
            const QString text =
                script.hasMatch()
                    ? QStringLiteral("script error%1 at line %2: %3")
                          .arg(script.captured(1).isEmpty()
                                   ? QString()
                                   : QStringLiteral(" in %1").arg(
                                         DebugText::unquote(script.captured(1))),
                               script.captured(2), DebugText::unquote(script.captured(3)))
                    : entry.text;
            return {text, QString::fromLatin1(failure.summary), index};
        }
        // Tells causeIn() that this entry is no failure and the search goes on.
        return {};
    }

    void readResults()
    {
        if (!m_story.dsoChosen)
            return;
        const int start = m_start;
        // Set by a call of get_waveform and cleared by the next call of another function, so
        // blocks read in between are taken as waveforms.
        bool waveform = false;
        for (int i = qMax(0, start); i < entries().size(); ++i) {
            const Entry &entry = entries().at(i);
            const QRegularExpressionMatch call = ScriptCall.match(entry.text);
            if (call.hasMatch())
                waveform = DebugText::unquote(call.captured(1)) == QLatin1String("get_waveform");
            const QRegularExpressionMatch value = Measurement.match(entry.text);
            if (value.hasMatch())
                m_story.measurements.append(
                    {value.capturedRef(1).toInt(), value.captured(2), false});
            if (waveform && entry.kind == Kind::Read && entry.block >= 0)
                m_story.waveforms.append(entry.block);
        }
        // The page measures channel after channel and stops at the first
        // failed request: a failed test's last value is that request's.
        if (m_story.tests.size() == TestCount &&
            m_story.tests.at(Measurements).outcome == Outcome::Failed &&
            !m_story.measurements.isEmpty())
            m_story.measurements.last().failed = true;
        readScreenshot();
    }

    // The picture is the largest answer the screenshot test read, however
    // it was logged and whether or not it decodes.
    void readScreenshot()
    {
        // The span is unset if readTests() found no sign that tests ran; there is then no
        // screenshot to look for.
        const Span span = m_spans[Screenshot];
        if (span.begin < 0)
            return;
        qint64 largest = 0;
        for (int i = span.begin; i < span.end && i < entries().size(); ++i) {
            const Entry &entry = entries().at(i);
            if (entry.kind != Kind::Read)
                continue;
            // Measured through payloadBytes(), so a marker counts with the size of its block, and
            // with 0 if that is missing. The strict comparison passes over empty answers and keeps
            // the first of equals: sizes 20, 4000 and 4000 select the second. What is stored is an
            // entry index, while waveforms holds block indexes.
            const qint64 size = payloadBytes(m_report, entry).size();
            if (size > largest) {
                largest = size;
                m_story.screenshot = i;
            }
        }
    }

    // The first failed or rejected test in page order gives the headline and further ones are
    // added by name: failures of A, B and C read "A failed: ...; also failed: B, C". A test left
    // NotRun counts neither as passed nor as failed.
    void readVerdict()
    {
        QStringList failed;
        QString first;
        bool passed = false;
        for (const Test &test : qAsConst(m_story.tests)) {
            passed = passed || test.outcome == Outcome::Passed;
            if (test.outcome != Outcome::Failed && test.outcome != Outcome::Rejected)
                continue;
            failed.append(test.name);
            // The short summary is preferred for a failure; the cause's full text stands in when
            // there is none.
            if (first.isEmpty())
                first = QStringLiteral("%1 failed: %2")
                            .arg(test.name, test.outcome == Outcome::Rejected
                                                ? QStringLiteral("the user answered \"No\"")
                                            : !test.cause.summary.isEmpty() ? test.cause.summary
                                                                            : test.cause.text);
        }
        if (failed.size() > 1)
            first +=
                QStringLiteral("; also failed: %1").arg(failed.mid(1).join(QStringLiteral(", ")));
        if (!first.isEmpty())
            m_story.verdict = first;
        else if (passed)
            m_story.verdict = QStringLiteral("Every test that ran passed");
        else
            m_story.verdict = QStringLiteral("No test ran: %1").arg(nothingRan().text);
    }

    const ReportFile::Report &m_report;
    Story &m_story;
    // Entry indexes, -1 while not found. m_testFile also matters to nothingRan(), since a test
    // file makes up for an unknown maker.
    int m_chosenOpen = -1;
    int m_identityRead = -1;
    int m_testFile = -1;
    // Where the tests' messages may begin: after the chosen DSO named itself.
    int m_start = 0;
    // Indexed by TestIndex and filled by readTests().
    Span m_spans[TestCount];
};

}  // namespace

Story read(const ReportFile::Report &report)
{
    Story story;
    Reader(report, story).read();
    return story;
}

// A linked block comes first. A marker without its block gives no bytes, so its letters are not
// mistaken for an answer, and other payloads are unquoted and encoded as UTF-8. The entry must
// belong to the same report, because its block is an index there.
QByteArray payloadBytes(const ReportFile::Report &report, const Entry &entry)
{
    if (entry.block >= 0)
        return report.blocks.at(entry.block).data;
    if (entry.missingBlock)
        return QByteArray();
    return DebugText::unquote(entry.payload).toUtf8();
}

// A code outside the table is named by its sign: negative is an error, zero or above a status.
QString statusName(qint64 status)
{
    for (const auto &entry : VisaStatuses) {
        if (entry.status == status)
            return QString::fromLatin1(entry.name);
    }
    return status < VI_SUCCESS ? QStringLiteral("VISA error") : QStringLiteral("VISA status");
}

// Rows without a summary end in the fallback too, so a success code would read as an error here;
// causeAt() calls this for negative codes.
QString statusSummary(qint64 status)
{
    for (const auto &entry : VisaStatuses) {
        if (entry.status == status && entry.summary)
            return QString::fromLatin1(entry.summary);
    }
    return QStringLiteral("VISA error %1").arg(statusHex(status));
}

// Data that does not begin with # is returned unchanged, so both forms can be passed.
QByteArray withoutBlockHeader(const QByteArray &block)
{
    return block.startsWith('#') ? VendorContract::removeBlockHeader(block) : block;
}

}  // namespace ReportStory
