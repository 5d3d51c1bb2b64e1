/*
 * Runs the requests of VisaDevice against a simulated DSO for the rows of a table, and compares
 * the commands received, the log and the files left with what the table says. A data function puts
 * a row's index into the column "family"; the test reads that row, starts dsosim with its identity
 * and gets a connected device from openRowDevice. A request is started with a callback, and the
 * test spins the event loop until it is answered or a time bound passes. simulatorState then
 * fetches the DSO's state as JSON over the same device, and checkStep compares it with the row's
 * Step. Received commands pile up in the simulator, so clearReceived has to run between two
 * requests whose commands are compared.
 */
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "script/scriptevaluation.h"
#include "visa/visadevice.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>

// The built-in driver scripts end to end: each DSO family of dsosim
// identifies itself, VisaDevice::create picks the family's script, and the
// wizard's requests run through that script over lanvisa. The simulator's
// state report shows what the DSO received and how its setup and files look
// afterwards.
class TestDriverScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the others and skips them when it fails. The slots ending in
    // _data fill the rows for the test of the same name without that ending, so a renamed test
    // needs its data slot renamed with it.
    void initTestCase();
    void scriptSelection_data();
    void scriptSelection();
    void setupRestored_data();
    void setupRestored();
    void measurements_data();
    void measurements();
    void measurementWithoutValue_data();
    void measurementWithoutValue();
    void measurementsWithHeaders_data();
    void measurementsWithHeaders();
    void setupBlockCutShort_data();
    void setupBlockCutShort();
    void screenshot_data();
    void screenshot();
    void waveform_data();
    void waveform();
    void keysightResultsList_data();
    void keysightResultsList();

private:
    // Starts the row's DSO, with further dsosim options, and returns the
    // device that VisaDevice::create makes for it, connected.
    std::unique_ptr<VisaDevice> openRowDevice(const QStringList &options = {});

    // One test bed serves the whole class: initTestCase configures it once, and each row then
    // starts its own DSO on it. As the rows share one address, they have to run one after the
    // other.
    InstrumentTestBed m_bed;
};

namespace {

// The address that dsosim is started on. The resource string below has to name the same host,
// because the simulator is started by the one and the devices connect by the other.
const QString Address = QStringLiteral("127.0.0.160");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.160::INSTR");
// The longest wait for one answer, not for a whole test: a row that makes several requests can
// take this long for each of them before it fails.
constexpr int AnswerBoundMs = 30000;

// What one script function does on the DSO: the commands it sends, in order,
// the session timeouts it sets and the files it leaves behind. In a command,
// "%1" stands for the function's argument (the channel of a measurement, the
// setup's bytes of an upload), "%2" for the argument sent as a
// definite-length block and "%3" for the same block without the argument's
// last byte.
struct Step
{
    // Not explicit and with a default for each argument, so that the rows of Families can write a
    // step as a braced list and leave out what it does not have. An empty pair of braces gives a
    // step that expects no command, no timeout and no change to the files.
    Step(const QStringList &commands = {}, const QList<int> &timeouts = {},
         const QStringList &filesLeft = {}, const QStringList &filesRemoved = {})
        : commands(commands), timeouts(timeouts), filesLeft(filesLeft), filesRemoved(filesRemoved)
    {
    }

    // Written the way the script sends them, with blanks after commas, trailing semicolons and
    // several commands in one message. receivedAs brings them into the form of the simulator's
    // list before they are compared, so the two need not look alike here.
    QStringList commands;
    // In milliseconds and in the order of the log. The whole list is compared, so a change that is
    // missing, added or made in another order fails the step.
    QList<int> timeouts;
    // The files that the step adds and deletes, by their absolute paths on
    // the DSO (in capitals where its file system keeps names so).
    QStringList filesLeft;
    QStringList filesRemoved;
};

// One DSO model and what its family's script does with it.
struct Family
{
    // Names the row in the test output. The strings of a row are pointers to literals, so nothing
    // here has to be freed and a null pointer can mean "none".
    const char *tag;
    // Together with the identity this goes to dsosim's command line. Two rows may share a
    // simulator family and differ in their identity alone, as the MSO58LP and the DPO7254C do,
    // which still leads to other screen sizes.
    const char *simFamily;  // dsosim's name of the family
    const char *identity;   // its "*IDN?" answer
    // The class name that the created device reports through its meta object. It depends on the
    // maker in the identity and not on the script: the two rs_hmo3000 rows share a script, yet the
    // HAMEG one expects VisaDevice and the ROHDE&SCHWARZ one RohdeSchwarz.
    const char *driverClass;
    // The script resource that selection chooses; none for a script that is
    // never chosen and is given to the device the way a test configuration
    // file gives its own.
    const char *selected;
    // Set in every row, also where nothing is selected, because addFamilyRows and
    // setupBlockCutShort_data find rows by it.
    const char *script;
    // A setting the setup holds, changed by the family's own command; none
    // for a DSO whose script reads no setup.
    const char *change;
    // The three steps for load, send and measure are compared over the full list of commands, so a
    // script that sends one more command than before needs its step changed too.
    Step loadSetup;
    Step sendSetup;
    Step measure;
    // Indexed by channel - 1. They are the values of the simulator's power-on state, as the
    // measurements test changes no setting before it asks.
    double values[2];  // channels 1 and 2
    // A measurement the DSO has no value for: a command that takes the value
    // away (or none), the channel asked for and why the script gives up.
    const char *removeValue;
    // Where no command takes a value away this is 5, a channel for which the DSO's answer is
    // empty. Where one does, it is a channel that had a value before: LeCroy's trace 2 is turned
    // off, and Keysight's list of results is cleared.
    int channelWithoutValue;
    // A part of the logged exception, written as the log shows it. The log puts a backslash before
    // quotes inside a string, which is why LeCroy's text has escaped backslashes as well as
    // escaped quotes.
    const char *failure;
    // The commands are compared for the first of two screenshots; the screen size below is
    // compared for both.
    Step screenshot;
    QSize screen;
    Step waveform;  // no commands: the script has no waveforms
    const char *waveformBegins;
};

// The named steps are shared by the rows of Families and have to stay above it. They are built at
// start-up in the order of their definition, so a step defined below the table would still be
// empty when the table copies it.
const Step TekLoadSetup{{"VERBOSE ON", "*LRN?"}, {10000, 2000}};
const Step TekSendSetup{{"%1"}, {}};
const Step TekMeasure{{"MEASUREMENT:MEAS%1:VALUE?"}, {}};
// The script deletes its picture again, so this step lists no file as left behind, although it
// writes one on the DSO in between.
const Step TekScreenshot{
    {"FILESYSTEM:CWD \"C:\\\"", "FILESYSTEM:MKDIR \"halv\"", "SAVe:IMAGe:COMPosition INVErted",
     "SAVe:IMAGe \"C:\\halv\\halv.png\"", "*WAI", "FILESystem:READFile \"C:\\halv\\halv.png\"",
     "FILESystem:DELEte \"C:\\halv\\halv.png\""},
    {20000, 2000}};
const Step KeysightLoadSetup{{"*LRN?"}, {20000, 2000}};
const Step KeysightSendSetup{{":SYSTem:SETup %1"}, {}};
// Has no "%1", as the channel is not part of the commands: the script asks for the whole list of
// results and picks the entry itself. Both channels therefore expect the same three commands.
const Step KeysightMeasure{
    {":MEASure:STATistics CURRent", ":MEASure:SENDvalid OFF", ":MEASure:RESults?"}, {}};
const Step KeysightScreenshot{{":DISPlay:DATA? PNG"}, {20000, 2000}};
const Step RigolLoadSetup{{":SYSTem:SETup?"}, {6000, 2000}};
const Step RigolSendSetup{{":SYSTem:SETup %1"}, {6000, 2000}};
const Step RigolMeasure{{":MEASure:STATistic:item? CURRent,VBASe,CHANnel%1"}, {}};
const Step RigolScreenshot{{":DISPlay:DATA? ON,ON,PNG"}, {20000, 2000}};
// Serves as the whole send step, since the script switches remote control on and off and sends
// nothing of the setup between. The load step of the same row takes these commands and adds its
// own timeouts.
const Step YokogawaRemote{{":COMMUNICATE:REMOTE ON", ":COMMUNICATE:REMOTE OFF"}, {}};
const Step HmoLoadSetup{{"MEM:CDIR \"/INT\"", "MEM:STOR:STAT 1,\"HALV.SET\"",
                         "MMEM:DATA? \"HALV.SET\"", "MMEM:DEL \"HALV.SET\"", "&GTL"},
                        {6000, 2000}};
// The setup travels as a block, so "%2" is compared by its header alone. Whether the bytes
// themselves arrived shows later, when setupRestored finds the old settings back.
const Step HmoSendSetup{{"MEM:CDIR \"/INT\"", "MMEM:DATA \"HALV.SET\", %2", "MMEM:RCL \"HALV.SET\"",
                         "MMEM:DEL \"HALV.SET\"", "&GTL"},
                        {}};
const Step HmoMeasure{{"MEASUREMENT%1:RESULT?", "&GTL"}, {}};
const Step HmoScreenshot{
    {"MEM:CDIR \"/INT\"", "HCOPy:DESTination \"MMEM\"", "HCOPy:DEVice:LANGuage PNG",
     "MMEMory:NAME \"HALV.PNG\"", "HCOPy:COLOR:SCHeme INVerted", "HCOP:IMMediate", "*WAI",
     "MMEM:DATA? \"HALV.PNG\"", "MMEM:DEL \"HALV.PNG\"", "&GTL"},
    {20000, 2000}};
const Step MxoLoadSetup{{":MMEMory:SAV '/home/storage/userData/velt_setup.set';*OPC",
                         ":MMEMory:DATA? '/home/storage/userData/velt_setup.set'",
                         ":MMEMory:DELete '/home/storage/userData/velt_setup.set';*OPC", "&GTL"},
                        {6000, 2000}};
// With "%3" the expected header announces one byte less than the setup that was handed to
// sendSetup. For a setup of 1235 bytes the command ends in "#41234", where "%2" would give
// "#41235".
const Step MxoSendSetup{{":MMEMory:DATA '/home/storage/userData/velt_setup.set', %3", "*OPC",
                         ":MMEMory:RCL '/home/storage/userData/velt_setup.set';*OPC",
                         ":MMEMory:DELete '/home/storage/userData/velt_setup.set';*OPC", "&GTL"},
                        {}};
const Step MxoMeasure{{":MEASUREMENT%1:RESULT:ACTUAL?", "&GTL"}, {}};
const Step MxoScreenshot{
    {":HCOPy:DESTination1 'MMEM'", ":SYSTem:DISPlay:UPDate ON", ":HCOPy:DEVice1:LANGuage PNG",
     ":HCOPy:DEVice1:INVerse ON", ":HCOPy:WBKG OFF", "*OPC?",
     ":MMEMory:NAME '/home/storage/userData/velt.png'", ":HCOPy:IMMediate1;*OPC?",
     ":MMEMory:DATA? '/home/storage/userData/velt.png'",
     ":MMEMory:DELete '/home/storage/userData/velt.png';*OPC", "&GTL"},
    {20000, 2000}};
const Step MxoWaveform{
    {"EXP:WAV:NAME '/home/storage/userData/Export_Waveform.csv'", "EXPort:WAVeform:SOURce C%1",
     "EXP:WAV:SCOP ALL", "EXP:WAV:SAVE",
     ":MMEMory:DATA? '/home/storage/userData/Export_Waveform.csv'",
     ":MMEMory:DELete '/home/storage/userData/Export_Waveform.csv';*OPC", "&GTL"},
    {2000}};
// The load step leaves its file on the DSO and the send step deletes it. The second is compared
// with the state after the first, so the same path stands under the files left here and under the
// files removed in RthSendSetup.
const Step RthLoadSetup{
    {":MMEMory:SAV '/media/SD/velt_setup.dfl';*OPC", ":MMEMory:DATA? '/media/SD/velt_setup.dfl'"},
    {6000, 2000},
    {"/MEDIA/SD/VELT_SETUP.DFL"}};
const Step RthSendSetup{
    {"MMEMory:DATA '/media/SD/velt_setup.dfl', %2", "MMEMory:RCL '/media/SD/velt_setup.dfl'",
     ":MMEMory:DELete '/media/SD/velt_setup.dfl';*OPC"},
    {},
    {},
    {"/MEDIA/SD/VELT_SETUP.DFL"}};
const Step RthMeasure{{"MEASUREMENT%1:RESULT:ACTUAL?"}, {}};
const Step RthScreenshot{
    {":HCOPy:LANGuage PNG", "MMEMory:NAME '/media/SD/velt.png'", ":HCOPy:IMMediate;*OPC",
     ":MMEMory:DATA? '/media/SD/velt.png'", ":MMEMory:DELete '/media/SD/velt.png';*OPC"},
    {20000, 2000}};
// Leaves its file behind like the step for the RTH, but RtoSendSetup writes to the same path and
// does not delete it. The file is then there both before and after sending, so the send step lists
// no change at all.
const Step RtoLoadSetup{{"&NREN", "MMEM:MDIR 'C:\\halv'", "MMEM:SAV 'C:\\halv\\velt_setup.dfl'",
                         "MMEM:DATA? 'C:\\halv\\velt_setup.dfl'", "&GTL"},
                        {6000, 2000},
                        {"C:/HALV/VELT_SETUP.DFL"}};
const Step RtoSendSetup{
    {"&NREN", "MMEM:MDIR 'C:\\halv'", "MMEM:DATA 'C:\\halv\\velt_setup.dfl', %2",
     "MMEM:RCL 'C:\\halv\\velt_setup.dfl'", "&GTL"},
    {}};
const Step RtoMeasure{{"&NREN", "MEASUREMENT%1:RESULT?", "&GTL"}, {}};
const Step RtoScreenshot{
    {"&NREN", "MMEM:MDIR 'C:\\halv'", "SYST:DISP:UPD ON", "HCOPy:DESTination 'MMEM'",
     "HCOPy:DEVice:LANGuage PNG", "MMEMory:NAME 'C:\\halv\\velt.png'", "SYST:DISP:UPD ON",
     "HCOPy:DEVice:COLor ON", "HCOP:IMMediate", "*WAI", "MMEM:DATA? 'C:\\halv\\velt.png'", "&GTL"},
    {20000, 2000},
    {"C:/HALV/VELT.PNG"}};
const Step RtoWaveform{{"FORM ASC", "EXPort:WAVeform:INCXvalues ON", "CHAN%1:DATA?"}, {}};
// The semicolons that end these commands do not show in the comparison: receivedAs splits at them
// and drops the empty rest.
const Step RtbLoadSetup{
    {":MMEM:CDIR \"/INT/SETTINGS\";", ":MMEM:STOR:STAT 1,\"VELT_SETUP.SET\";", "*OPC?;",
     ":MMEM:DATA? \"VELT_SETUP.SET\";", ":MMEM:DEL \"VELT_SETUP.SET\";"},
    {6000, 2000}};
const Step RtbSendSetup{{":*RST;", ":*WAI;", ":STOP;", ":DISPlay:CLEar:SCReen;", ":*WAI;",
                         ":MMEM:CDIR \"/INT/SETTINGS\";", ":MMEM:DATA \"HALV_LOAD.SET\", %2;",
                         ":MMEM:LOAD:STAT 1,\"HALV_LOAD.SET\";", ":MMEM:DEL \"HALV_LOAD.SET\";"},
                        {}};
const Step RtbMeasure{{":MEASUREMENT%1:RESULT?;"}, {}};
const Step RtbScreenshot{
    {":MMEM:CDIR \"/INT\";", ":HCOP:DEV:LANG PNG;", ":HCOP:COL:SCH COL;", ":HCOPy:FORMat PNG;",
     ":HCOPy:COLOR:SCHeme INVerted;", ":MMEM:NAME \"VELT_SCR\";", ":HCOPy:IMMediate;", "*WAI;",
     "*OPC?;", ":MMEM:DATA? \"VELT_SCR.PNG\";", ":MMEM:DEL \"VELT_SCR.PNG\";"},
    {20000, 2000}};
const Step RtbWaveform{{"FORM CSV", "CHAN%1:DATA?"}, {}};

// The order of the rows matters in one place: setupBlockCutShort_data takes the first row of a
// script, so rs_rto.js is tested there with the RTO2044 and not with the RTE1104. A new row takes
// part in every test that calls addFamilyRows without a script, and has to fill in all the fields
// those tests read.
const Family Families[] = {
    {"tek_mso MSO58LP",
     "tektronix",
     "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433",
     "Tek5000",
     "tek_mso.js",
     "tek_mso.js",
     "HORIZONTAL:MODE:SCALE 1E-3",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1920, 1080),
     {},
     nullptr},
    {"tek_mso DPO7254C",
     "tektronix",
     "TEKTRONIX,DPO7254C,C300789,CF:91.1CT FV:10.14.1",
     "Tek5000",
     "tek_mso.js",
     "tek_mso.js",
     "HOR:MOD:SCA 2E-6",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1024, 768),
     {},
     nullptr},
    {"tek_mso MSO24",
     "tektronix",
     "TEKTRONIX,MSO24,C012845,CF:91.1CT FV:2.2.2.1088",
     "Tek3000",
     "tek_mso.js",
     "tek_mso.js",
     "CH2:SCALE 0.5",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1280, 800),
     {},
     nullptr},
    {"lecroy_waveace WaveAce 2024",
     "lecroy",
     "LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27",
     "Lecroy",
     "lecroy_waveace.js",
     "lecroy_waveace.js",
     "TDIV 1E-3",
     {{"PNSU?"}, {6000, 2000}},
     {{"%1"}, {}},
     {{"PAVA? CUST%1"}, {}},
     {2, 2000},
     "C2:TRA OFF",
     2,
     "The DSO's answer is not a number: \\\"****Hz\\\"",
     {{"HARDCOPY_SETUP DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,FULLSCREEN",
       "SCREEN_DUMP"},
      {20000, 2000}},
     QSize(320, 240),
     {},
     nullptr},
    {"keysight_infiniium capitals",
     "keysight",
     "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102",
     "Agilent",
     "keysight_infiniium.js",
     "keysight_infiniium.js",
     ":TIMebase:SCALe 1E-3",
     KeysightLoadSetup,
     KeysightSendSetup,
     KeysightMeasure,
     {1000, 1},
     ":MEASure:CLEar",
     1,
     "The DSO shows no measurement for channel 1",
     KeysightScreenshot,
     QSize(1024, 768),
     {},
     nullptr},
    {"keysight_infiniium mixed case",
     "keysight",
     "Keysight Technologies,DSOS104A,MY57400171,06.10.00301",
     "Agilent",
     "keysight_infiniium.js",
     "keysight_infiniium.js",
     ":TIM:SCAL 2E-9",
     KeysightLoadSetup,
     KeysightSendSetup,
     KeysightMeasure,
     {1000, 1},
     ":MEASure:CLEar",
     2,
     "The DSO shows no measurement for channel 2",
     KeysightScreenshot,
     QSize(1024, 768),
     {},
     nullptr},
    {"rigol_1000z DS1054Z",
     "rigol",
     "RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4",
     "VisaDevice",
     "rigol_1000z.js",
     "rigol_1000z.js",
     ":TIMebase:MAIN:SCALe 1E-3",
     RigolLoadSetup,
     RigolSendSetup,
     RigolMeasure,
     {-1, -0.4},
     nullptr,
     5,
     "The DSO's answer is empty",
     RigolScreenshot,
     QSize(800, 480),
     {},
     nullptr},
    {"rigol_1000z MSO1104Z",
     "rigol",
     "RIGOL TECHNOLOGIES,MSO1104Z,DS1ZC204807003,00.04.04.SP4",
     "VisaDevice",
     "rigol_1000z.js",
     "rigol_1000z.js",
     ":CHAN2:SCAL 0.2",
     RigolLoadSetup,
     RigolSendSetup,
     RigolMeasure,
     {-1, -0.4},
     nullptr,
     5,
     "The DSO's answer is empty",
     RigolScreenshot,
     QSize(800, 480),
     {},
     nullptr},
    {"rs_hmo3000 HMO3054",
     "rs-hmo",
     "HAMEG,HMO3054,018150513,05.450",
     "VisaDevice",
     "rs_hmo3000.js",
     "rs_hmo3000.js",
     "TIM:SCAL 1E-3",
     HmoLoadSetup,
     HmoSendSetup,
     HmoMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     HmoScreenshot,
     QSize(640, 480),
     {},
     nullptr},
    // The maker in capitals, as the script's match rule asks.
    {"rs_hmo3000 HMO3004 in capitals",
     "rs-hmo",
     "ROHDE&SCHWARZ,HMO3004,101325,05.886",
     "RohdeSchwarz",
     "rs_hmo3000.js",
     "rs_hmo3000.js",
     "CHAN2:SCAL 0.2",
     HmoLoadSetup,
     HmoSendSetup,
     HmoMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     HmoScreenshot,
     QSize(640, 480),
     {},
     nullptr},
    {"rs_mxo MXO44",
     "rs-mxo",
     "Rohde&Schwarz,MXO44,1335.5050k04/201234,2.4.2.1",
     "RohdeSchwarz",
     "rs_mxo.js",
     "rs_mxo.js",
     "TIM:SCAL 1E-3",
     MxoLoadSetup,
     MxoSendSetup,
     MxoMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     MxoScreenshot,
     QSize(1920, 1080),
     MxoWaveform,
     "#"},
    {"rs_rth RTH1004",
     "rs-rth",
     "Rohde&Schwarz,RTH1004,1317.5000K04/104321,1.80.3.2",
     "RohdeSchwarz",
     "rs_rth.js",
     "rs_rth.js",
     "TIM:SCAL 1E-3",
     RthLoadSetup,
     RthSendSetup,
     RthMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RthScreenshot,
     QSize(800, 480),
     {},
     nullptr},
    {"rs_rto RTO2044",
     "rs-rto",
     "Rohde&Schwarz,RTO2044,1329.7002k44/200873,4.70.1.0",
     "RohdeSchwarz",
     "rs_rto.js",
     "rs_rto.js",
     "TIM:SCAL 1E-3",
     RtoLoadSetup,
     RtoSendSetup,
     RtoMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtoScreenshot,
     QSize(1280, 800),
     RtoWaveform,
     "-2.500000000E-003,"},
    {"rs_rto RTE1104",
     "rs-rto",
     "Rohde&Schwarz,RTE1104,1326.2000k04/100234,4.70.1.0",
     "RohdeSchwarz",
     "rs_rto.js",
     "rs_rto.js",
     "CHAN2:SCAL 0.2",
     RtoLoadSetup,
     RtoSendSetup,
     RtoMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtoScreenshot,
     QSize(1024, 768),
     RtoWaveform,
     "-2.500000000E-003,"},
    {"rs_rtb-rtm RTB2004",
     "rs-rtb",
     "Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300",
     "RohdeSchwarz",
     "rs_rtb-rtm.js",
     "rs_rtb-rtm.js",
     "TIM:SCAL 1E-3",
     RtbLoadSetup,
     RtbSendSetup,
     RtbMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtbScreenshot,
     QSize(1280, 800),
     RtbWaveform,
     "1.00000E-01,"},
    {"rs_rtb-rtm RTM",
     "rs-rtb",
     "Rohde&Schwarz,RTM,1316.1000k14/200153,1.30.0.25",
     "RohdeSchwarz",
     "rs_rtb-rtm.js",
     "rs_rtb-rtm.js",
     "TIM:SCAL 1E-3",
     RtbLoadSetup,
     RtbSendSetup,
     RtbMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtbScreenshot,
     QSize(1024, 768),
     RtbWaveform,
     "1.00000E-01,"},
    {"rs_rtb-rtm RTM3004 in capitals",
     "rs-rtb",
     "ROHDE&SCHWARZ,RTM3004,1335.8794K04/101278,01.550",
     "RohdeSchwarz",
     "rs_rtb-rtm.js",
     "rs_rtb-rtm.js",
     "TIM:SCAL 1E-3",
     RtbLoadSetup,
     RtbSendSetup,
     RtbMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtbScreenshot,
     QSize(1280, 800),
     RtbWaveform,
     "1.00000E-01,"},
    {"rs_rtb-rtm RTA4004",
     "rs-rtb",
     "Rohde&Schwarz,RTA4004,1335.7700k04/100123,01.200",
     "RohdeSchwarz",
     "rs_rtb-rtm.js",
     "rs_rtb-rtm.js",
     "TIM:SCAL 1E-3",
     RtbLoadSetup,
     RtbSendSetup,
     RtbMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     RtbScreenshot,
     QSize(1280, 800),
     RtbWaveform,
     "1.00000E-01,"},
    // Never selected; it reads no setup and ends load_setup with an error.
    {"yokogawa DL850EV",
     "yokogawa",
     "YOKOGAWA,710130,91T524631,F2.42",
     "VisaDevice",
     nullptr,
     "yokogawa.js",
     nullptr,
     {YokogawaRemote.commands, {6000, 2000}},
     YokogawaRemote,
     {{":COMMUNICATE:REMOTE ON", ":COMMUNICATE:HEADER OFF", ":MEASURE:CHANNEL%1:AVERage:VALUE?",
       ":COMMUNICATE:REMOTE OFF"},
      {}},
     {0, 0.1},
     nullptr,
     5,
     "The DSO's answer is empty",
     {{":COMMUNICATE:REMOTE ON", ":IMAGE:BACKGROUND NORMAL", ":IMAGE:FORMAT PNG",
       ":IMAGE:TONE REVERSE", ":IMAGe:SEND?", ":COMMUNICATE:REMOTE OFF"},
      {20000, 2000}},
     QSize(1024, 768),
     {},
     nullptr},
};

// The scripts whose setup comes as a definite-length block.
const char *const BlockSetupScripts[] = {"rs_hmo3000.js", "rs_mxo.js",     "rs_rth.js",
                                         "rs_rto.js",     "rs_rtb-rtm.js", "keysight_infiniium.js",
                                         "rigol_1000z.js"};

// Every test runs once per family (or per family of one script), the row
// naming it by its index.
void addFamilyRows(const char *script = nullptr)
{
    // The column holds an index and not the row itself, since an int needs no meta type of its
    // own. currentFamily reads it under the same name and type, so the two have to be changed
    // together.
    QTest::addColumn<int>("family");
    for (int index = 0; index < int(std::size(Families)); ++index) {
        // Compares the text and not the pointers, because equal literals need not share an
        // address.
        if (!script || qstrcmp(Families[index].script, script) == 0)
            QTest::newRow(Families[index].tag) << index;
    }
}

const Family &currentFamily()
{
    // Reads the data of the row that is running, so this can be called from a test function or its
    // helpers, and only in tests whose data function added the column "family".
    QFETCH(int, family);
    return Families[family];
}

QString resourcePath(const char *script)
{
    return QStringLiteral(":/devices/") + QLatin1String(script);
}

// How the DSO lists a program message it received: one entry per command,
// its arguments separated by bare commas, a block argument by its header
// alone.
QStringList receivedAs(QByteArray message)
{
    // The block is cut off before anything is split, as its bytes may hold semicolons and commas
    // of their own. The digit after "#" says how many length digits follow: in MMEM:DATA
    // "HALV.SET", #15SETUP it is 1, so the message is kept up to and including "#15". Whatever
    // follows the block goes too.
    const int block = message.indexOf(" #");
    if (block >= 0 && block + 2 < message.size())
        message.truncate(block + 3 + message.at(block + 2) - '0');
    QStringList commands;
    // A message may hold several commands: one that ends in ";*OPC" gives two entries, its own
    // command and "*OPC".
    for (const QString &unit : QString::fromLatin1(message).split(QLatin1Char(';'))) {
        const QString command = unit.trimmed();
        const int space = command.indexOf(QLatin1Char(' '));
        // A command without arguments is taken as it is. An empty one comes from a semicolon at
        // the end and is dropped, so ":*RST;" gives the single entry ":*RST".
        if (space < 0) {
            if (!command.isEmpty())
                commands.append(command);
            continue;
        }
        // The text after the first blank is split at commas and each part trimmed, which turns the
        // cut message above into MMEM:DATA "HALV.SET",#15.
        QStringList arguments = command.mid(space + 1).split(QLatin1Char(','));
        for (QString &argument : arguments)
            argument = argument.trimmed();
        commands.append(command.left(space + 1) + arguments.join(QLatin1Char(',')));
    }
    return commands;
}

// bytes as a definite-length block: "#", the number of length digits, the
// length and the bytes.
QByteArray definiteBlock(const QByteArray &bytes)
{
    // For the five bytes of "SETUP" the length is "5", which has one digit, so the result is
    // "#15SETUP". For 1234 bytes it begins with "#41234".
    const QByteArray length = QByteArray::number(bytes.size());
    return '#' + QByteArray::number(length.size()) + length + bytes;
}

// The commands of step with its argument put in.
QStringList expectedCommands(const Step &step, const QByteArray &argument)
{
    QStringList commands;
    for (const QString &command : step.commands) {
        // receivedAs may return several entries for one command, so they are added as a list. A
        // Tektronix setup shows this best: its step is a bare "%1", and the setup's text becomes
        // one entry for each command in it.
        commands +=
            receivedAs(command.toLatin1()
                           .replace("%1", argument)
                           .replace("%2", definiteBlock(argument))
                           .replace("%3", definiteBlock(argument.left(argument.size() - 1))));
    }
    return commands;
}

QStringList strings(const QJsonValue &value)
{
    // A field that is missing or is no array gives an empty list. A report without "errors"
    // therefore reads as one without errors.
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list.append(entry.toString());
    return list;
}

// The simulator's report of its state (SimStateReport), asked for through the
// device itself.
QJsonObject simulatorState(VisaDevice &device)
{
    bool answered = false;
    QByteArray answer;
    device.queryCommand(QStringLiteral("SIMulator:STATe?"), [&](bool ok, QByteArray data) {
        answered = true;
        answer = ok ? data : QByteArray();
    });
    // The result of the wait is dropped because the answer says enough: after a timeout or a
    // failed query it is empty, and parsing it gives an empty object. A test that expects commands
    // or settings then fails at its comparison.
    static_cast<void>(QTest::qWaitFor([&answered] { return answered; }, AnswerBoundMs));
    return QJsonDocument::fromJson(answer).object();
}

// Forgets the commands received so far, so that the next request's show alone.
bool clearReceived(VisaDevice &device)
{
    // Waits for the device to be idle again instead of for a callback. A true result therefore
    // says that the command is done with, not what the simulator made of it.
    device.sendCommand(QStringLiteral("SIMulator:CLEar"));
    return QTest::qWaitFor([&device] { return !device.inProgress(); }, AnswerBoundMs);
}

QList<int> timeoutsLogged(const ReportLog &log)
{
    // Ends in two blanks: one from the message and one that the debug stream puts between its
    // parts. What follows is cut at the next blank, so that the number alone is converted.
    const QString prefix = QStringLiteral("DEBUG: Changing VISA timeout to  ");
    QList<int> timeouts;
    for (QString line : log.matching(prefix))
        timeouts.append(line.remove(prefix).section(QLatin1Char(' '), 0, 0).toInt());
    return timeouts;
}

// Checks what one request did on the DSO, from its state before and after:
// the commands it received in order, the timeouts the script set, that the
// DSO understood every command, and the files the request left behind.
void checkStep(const QJsonObject &before, const QJsonObject &after, const ReportLog &log,
               const Step &step, const QByteArray &argument = QByteArray())
{
    // A check that fails here leaves this helper and not the test that called it. The failure is
    // recorded and the row fails, but the test's next lines still run. The simulator's own state
    // queries stand in no step, so the comparison relies on the simulator keeping them off its
    // list.
    QCOMPARE(strings(after.value(QStringLiteral("commands"))), expectedCommands(step, argument));
    QCOMPARE(timeoutsLogged(log), step.timeouts);
    QCOMPARE(strings(after.value(QStringLiteral("errors"))), QStringList());
    // Starts from the files that were there before, so a step names its changes alone. The keys of
    // a JSON object come sorted, while the files left are appended at the end, hence the sort
    // before the comparison.
    QStringList files = before.value(QStringLiteral("files")).toObject().keys() + step.filesLeft;
    for (const QString &removed : step.filesRemoved)
        files.removeOne(removed);
    files.sort();
    QCOMPARE(after.value(QStringLiteral("files")).toObject().keys(), files);
}

// What the callback of querySetup delivered. The counter tells a request that was not answered in
// time, with 0 calls, from one that was answered with a failure, with 1 call and success false.
struct Download
{
    int calls = 0;
    bool success = false;
    QByteArray setup;
};

Download loadSetup(VisaDevice &device)
{
    Download result;
    device.querySetup([&result](bool ok, QByteArray data) {
        ++result.calls;
        result.success = ok;
        result.setup = data;
    });
    // Ends at the first callback or at the bound. The result of the wait is not needed, as the
    // callers check calls.
    static_cast<void>(QTest::qWaitFor([&result] { return result.calls > 0; }, AnswerBoundMs));
    return result;
}

// Follows the same pattern as Download. value means something only when success is true; it starts
// at 0, which is also a proper value for channel 1 of the Yokogawa.
struct Measurement
{
    int calls = 0;
    bool success = false;
    double value = 0;
};

Measurement measure(VisaDevice &device, int channel)
{
    Measurement result;
    device.queryMeasure(channel, [&result](bool ok, double value) {
        ++result.calls;
        result.success = ok;
        result.value = value;
    });
    static_cast<void>(QTest::qWaitFor([&result] { return result.calls > 0; }, AnswerBoundMs));
    return result;
}

}  // namespace

void TestDriverScripts::initTestCase()
{
    // The tests read the product's log, so its logger is set up before the test bed writes
    // anything.
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

std::unique_ptr<VisaDevice> TestDriverScripts::openRowDevice(const QStringList &options)
{
    // Gives a null pointer when any part of the start-up fails; the tests check for that first.
    // The further options go after the family and the identity on dsosim's command line.
    const Family &family = currentFamily();
    if (!m_bed.startInstrument(
            Address, QStringList{QStringLiteral("--family"), QLatin1String(family.simFamily),
                                 QStringLiteral("--idn"), QLatin1String(family.identity)} +
                         options))
        return nullptr;
    // As discovery does: the record of a device that identified the DSO.
    VisaDevice found(Instrument);
    if (!InstrumentTestBed::connectDevice(found))
        return nullptr;
    // The device is made from the record of the first one, so its class and script follow from the
    // identity the DSO really gave and not from the table. It needs a connection of its own
    // afterwards.
    std::unique_ptr<VisaDevice> device(VisaDevice::create(found.toHash()));
    if (!family.selected)
        device->setScript(ScriptEvaluation::read(resourcePath(family.script)));
    // Connecting sends commands of its own to the DSO. They are cleared here, so that the first
    // request of a test starts with an empty list.
    if (!InstrumentTestBed::connectDevice(*device) || !clearReceived(*device))
        return nullptr;
    return device;
}

void TestDriverScripts::scriptSelection_data()
{
    addFamilyRows();
}

void TestDriverScripts::scriptSelection()
{
    // Does the first half of openRowDevice by itself, because the log has to cover
    // VisaDevice::create alone and the created device is examined before anything sets a script or
    // connects it.
    const Family &family = currentFamily();
    QVERIFY(
        m_bed.startInstrument(Address, {QStringLiteral("--family"), QLatin1String(family.simFamily),
                                        QStringLiteral("--idn"), QLatin1String(family.identity)}));
    VisaDevice found(Instrument);
    QVERIFY(InstrumentTestBed::connectDevice(found));
    // Compares the first two fields of the identity, for example "RIGOL TECHNOLOGIES,DS1054Z", so
    // a row fails here if the identity was split wrongly, before the selection is blamed.
    QCOMPARE(found.deviceManufacturer() + QLatin1Char(',') + found.deviceModel(),
             QString::fromLatin1(family.identity).section(QLatin1Char(','), 0, 1));

    ReportLog log;
    const std::unique_ptr<VisaDevice> device(VisaDevice::create(found.toHash()));
    QCOMPARE(QLatin1String(device->metaObject()->className()), QLatin1String(family.driverClass));
    const QStringList chosen = log.matching(QStringLiteral("DEBUG: The priority is higher, using"));
    if (family.selected) {
        const QString path = resourcePath(family.selected);
        // A script with a lower priority may have claimed the DSO first.
        QVERIFY(!chosen.isEmpty());
        // A line is logged each time a script takes the lead, so the last one names the script
        // that stays. Its text has to match the script the device then holds.
        QCOMPARE(chosen.last(), "DEBUG: The priority is higher, using  \"" + path + '"');
        QCOMPARE(device->script(), ScriptEvaluation::read(path));
        QVERIFY(!device->script().isEmpty());
    } else {
        QCOMPARE(chosen, QStringList());
        QCOMPARE(device->script(), QString());
        const QString path = resourcePath(family.script);
        // A result of -1 shows that the script was found, asked and declined the DSO. Without this
        // check a script missing from the resources would look the same as one that is not chosen.
        QCOMPARE(log.count("DEBUG: \"" + path + "\" : match_dso() returned:  -1"), 1);
    }
}

void TestDriverScripts::setupRestored_data()
{
    addFamilyRows();
}

void TestDriverScripts::setupRestored()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    // The state is taken three times: before the download, after it, and after the setup is sent
    // back. Each checkStep compares two neighbours, so files that the download leaves count as
    // present when the sending is checked.
    const QJsonObject initial = simulatorState(*device);
    ReportLog loadLog;
    const Download first = loadSetup(*device);
    QCOMPARE(first.calls, 1);
    const QJsonObject downloaded = simulatorState(*device);
    checkStep(initial, downloaded, loadLog, family.loadSetup);
    const QJsonObject before = downloaded.value(QStringLiteral("settings")).toObject();
    QByteArray setup = first.setup;
    QStringList changedNames;
    QJsonObject changed;
    if (family.change) {
        QVERIFY(first.success);
        // A rough lower limit that tells a real setup from an error text or a stray short answer;
        // the message shows what came instead.
        QVERIFY2(setup.size() > 100, setup.constData());
        bool done = false;
        // The query "*OPC?" at the end gives the list an answer to wait for, so the callback comes
        // once the change has been carried out. A failure leaves done false and runs into the time
        // bound.
        device->queryCommandList(
            QVariantList{QString::fromLatin1(family.change), QStringLiteral("*OPC?")},
            [&done](bool ok, QByteArray) { done = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(done, AnswerBoundMs);
        changed = simulatorState(*device).value(QStringLiteral("settings")).toObject();
        // Collects what the command changed by comparing the reports, as one command may touch
        // several settings or add one that was not listed before. If nothing changed, the later
        // checks would prove nothing, so that fails the row.
        for (const QString &name : changed.keys()) {
            if (changed.value(name) != before.value(name))
                changedNames.append(name);
        }
        QVERIFY(!changedNames.isEmpty());
    } else {
        // A DSO without a setup to read: the request fails instead of
        // handing back nothing as a setup.
        QVERIFY(!first.success);
        QCOMPARE(loadLog.matching(QStringLiteral("DEBUG: Uncaught exception at line")).size(), 1);
        // Any bytes will do here: the send step of this row has no placeholder, so they are not
        // expected in any command.
        setup = "SETUP";
    }
    QVERIFY(clearReceived(*device));

    ReportLog sendLog;
    device->sendSetup(setup);
    // sendSetup is given no callback, so the end of the request shows in inProgress alone and its
    // success in the state fetched next.
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);
    const QJsonObject restored = simulatorState(*device);
    checkStep(downloaded, restored, sendLog, family.sendSetup, setup);
    // Every setting the DSO had is back; the setup may also spell out
    // settings that were at their power-on values.
    const QJsonObject after = restored.value(QStringLiteral("settings")).toObject();
    // This loop covers the settings known before the change. The next one also covers names that
    // came up with the change and have no earlier value to compare with: for those it is enough
    // that the changed value is gone.
    for (const QString &name : before.keys())
        QCOMPARE(after.value(name).toString(), before.value(name).toString());
    for (const QString &name : changedNames)
        QVERIFY2(after.value(name) != changed.value(name), qPrintable(name));
    if (family.change) {
        // And the DSO hands out the setup it had before the change.
        const Download second = loadSetup(*device);
        QVERIFY(second.success);
        // Equal settings could still come from a setup that reads differently, so the two
        // downloads are compared byte for byte.
        QCOMPARE(second.setup, first.setup);
    }
}

void TestDriverScripts::measurements_data()
{
    addFamilyRows();
}

void TestDriverScripts::measurements()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    for (int channel = 1; channel <= 2; ++channel) {
        const QJsonObject before = simulatorState(*device);
        ReportLog log;
        const Measurement measurement = measure(*device, channel);
        QCOMPARE(measurement.calls, 1);
        QVERIFY(measurement.success);
        // Doubles are compared with a small relative tolerance, so 1000 need not match to the last
        // bit. An expected 0 leaves no tolerance and has to be met exactly.
        QCOMPARE(measurement.value, family.values[channel - 1]);
        checkStep(before, simulatorState(*device), log, family.measure,
                  QByteArray::number(channel));
        // Without this the list for channel 2 would begin with the commands for channel 1.
        QVERIFY(clearReceived(*device));
    }
}

void TestDriverScripts::measurementWithoutValue_data()
{
    addFamilyRows();
}

void TestDriverScripts::measurementWithoutValue()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);
    if (family.removeValue) {
        bool removed = false;
        device->queryCommandList(
            QVariantList{QString::fromLatin1(family.removeValue), QStringLiteral("*OPC?")},
            [&removed](bool ok, QByteArray) { removed = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(removed, AnswerBoundMs);
        // Removes the preparing commands from the list, which is compared in full at the end of
        // the test.
        QVERIFY(clearReceived(*device));
    }

    ReportLog log;
    const Measurement measurement = measure(*device, family.channelWithoutValue);
    QCOMPARE(measurement.calls, 1);
    QVERIFY(!measurement.success);
    const QStringList why = log.matching(QStringLiteral("DEBUG: Uncaught exception at line"));
    // Exactly one exception is expected, so a script that fails a second time while it cleans up
    // does not pass.
    QCOMPARE(why.size(), 1);
    QVERIFY2(why.first().contains(QLatin1String(family.failure)), qPrintable(why.first()));
    // The script still ends as it does with a value (handing the DSO back to
    // its front panel where it does so).
    QCOMPARE(strings(simulatorState(*device).value(QStringLiteral("commands"))),
             expectedCommands(family.measure, QByteArray::number(family.channelWithoutValue)));
}

void TestDriverScripts::measurementsWithHeaders_data()
{
    addFamilyRows("tek_mso.js");
}

// With HEADER ON the DSO puts the command's header before each value.
void TestDriverScripts::measurementsWithHeaders()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);
    bool done = false;
    // Not cleared from the list of commands, because this test compares the value and the log and
    // not what the DSO received.
    device->sendCommand(QStringLiteral("HEADER ON"), [&done](bool ok) { done = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(done, AnswerBoundMs);

    ReportLog log;
    const Measurement measurement = measure(*device, 1);
    QCOMPARE(measurement.calls, 1);
    QVERIFY(measurement.success);
    QCOMPARE(measurement.value, family.values[0]);
    // Shows that the answer did carry its header. Otherwise the test would also pass with a
    // simulator that ignores HEADER ON.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: Received:  \"MEASUREMENT:MEAS1:VALUE ")).size(),
             1);
}

void TestDriverScripts::setupBlockCutShort_data()
{
    QTest::addColumn<int>("family");
    for (const char *script : BlockSetupScripts) {
        // Each script of the list needs a row in Families, as the row found is used at once. Its
        // distance from the start of the table is the index that currentFamily expects, so
        // openRowDevice works here as in the other tests.
        const auto family = std::find_if(
            std::begin(Families), std::end(Families),
            [script](const Family &candidate) { return qstrcmp(candidate.script, script) == 0; });
        QTest::newRow(family->tag) << int(family - std::begin(Families));
    }
}

// A setup block that ends before the data its header announces is refused,
// by the rule the vendor classes follow, instead of going back to the DSO.
void TestDriverScripts::setupBlockCutShort()
{
    const std::unique_ptr<VisaDevice> device =
        openRowDevice({QStringLiteral("--truncate-block"), QStringLiteral("100")});
    QVERIFY(device);
    ReportLog log;
    const Download download = loadSetup(*device);
    QCOMPARE(download.calls, 1);
    QVERIFY(!download.success);
    QCOMPARE(download.setup, QByteArray());
    // The warning ties the failure to the length check; a request that failed for another reason,
    // such as a timeout, would not log it.
    QCOMPARE(log.matching(QStringLiteral("WARNING: Block answer shorter than its header:")).size(),
             1);
}

void TestDriverScripts::screenshot_data()
{
    addFamilyRows();
}

void TestDriverScripts::screenshot()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);
    const QJsonObject before = simulatorState(*device);

    // The second screenshot finds the DSO as the first left it.
    for (int run = 1; run <= 2; ++run) {
        // A new log for each run, so that the timeouts of the first screenshot are not counted
        // with those of the second. On the RTO the second run also meets the picture file that the
        // first one left.
        ReportLog log;
        int calls = 0;
        bool success = false;
        QImage image;
        device->queryScreenDump([&](bool ok, QImage received) {
            ++calls;
            success = ok;
            image = received;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
        QVERIFY(success);
        // A picture that could not be decoded has no size and fails here as well, even if the
        // request reported success.
        QCOMPARE(image.size(), family.screen);
        if (run == 1)
            checkStep(before, simulatorState(*device), log, family.screenshot);
        QVERIFY(clearReceived(*device));
    }
}

void TestDriverScripts::waveform_data()
{
    addFamilyRows();
}

void TestDriverScripts::waveform()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    // A step without commands marks a script that has no waveforms. The request is made all the
    // same: it has to be answered once, with a failure and no data, and checkStep then confirms
    // that nothing was sent to the DSO.
    const bool available = !family.waveform.commands.isEmpty();
    const QJsonObject before = simulatorState(*device);
    QCOMPARE(device->isWaveformAvailable(), available);
    ReportLog log;
    int calls = 0;
    bool success = false;
    QByteArray data;
    device->queryWaveform(2, [&](bool ok, QByteArray received) {
        ++calls;
        success = ok;
        data = received;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
    QCOMPARE(success, available);
    QCOMPARE(data.isEmpty(), !available);
    if (available) {
        // The start of the data tells the formats apart: the MXO's begins with "#", the others'
        // with a number. The message is limited to 40 bytes, as the data can be long.
        QVERIFY2(data.startsWith(family.waveformBegins), data.left(40).constData());
        // Quotes round CSV values are not part of the samples.
        QVERIFY(!data.contains('"'));
    }
    // The argument "2" is the channel asked for above; it takes the place of "%1" in the waveform
    // steps.
    checkStep(before, simulatorState(*device), log, family.waveform, "2");
    if (!available)
        QCOMPARE(log.count(QStringLiteral("DEBUG: Failed to find js function:  \"get_waveform\"")),
                 1);
}

void TestDriverScripts::keysightResultsList_data()
{
    addFamilyRows("keysight_infiniium.js");
}

void TestDriverScripts::keysightResultsList()
{
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    // The n-th name in the list belongs to channel n; its value follows it.
    ReportLog log;
    const Measurement measurement = measure(*device, 2);
    QVERIFY(measurement.success);
    QCOMPARE(measurement.value, 1.0);
    // Traces the search through the list. Names and values alternate, so channel 1 is
    // "Frequency(1)" with 1000 and channel 2 is "V p-p(2)" with 1. The search stops there, and the
    // third name gets no line of its own.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: QJSEngine:")),
             QStringList({"DEBUG: QJSEngine:  \"Response: Frequency(1),1.000000E+03,V "
                          "p-p(2),1.000000E+00,V rms(3),1.767767E-01\\n\"",
                          "DEBUG: QJSEngine:  \"Channel 1: Frequency(1)\"",
                          "DEBUG: QJSEngine:  \"Channel 2: V p-p(2)\"",
                          "DEBUG: QJSEngine:  \"Found measurement for channel 2 = 1\""}));

    // With fewer names in the list than the channel asked for, the script
    // says so and fails.
    bool cleared = false;
    // Leaves a list with a single name. The position in the list decides and not the DSO channel
    // that is measured, so this entry belongs to channel 1 and a request for channel 2 finds
    // nothing.
    device->queryCommandList(
        QVariantList{QStringLiteral(":MEASure:CLEar"), QStringLiteral(":MEASure:VPP CHANnel1"),
                     QStringLiteral("*OPC?")},
        [&cleared](bool ok, QByteArray) { cleared = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(cleared, AnswerBoundMs);
    ReportLog missing;
    QVERIFY(!measure(*device, 2).success);
    QCOMPARE(
        missing.count(QStringLiteral("DEBUG: QJSEngine:  \"No measurement found for channel 2\"")),
        1);
}

QTEST_MAIN(TestDriverScripts)
#include "tst_driverscripts.moc"
