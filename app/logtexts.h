#pragma once

// Texts of log lines that support's report reader reads back. The program
// logs them from here and the reader parses them from here, so a reworded
// line cannot silently break the reader. Each is composed with the debug
// stream: items separated by one space, string values in double quotes.
namespace LogTexts {

// The first line of every log, the program's version and its platform:
//   Program version "1.14" platform "Debian GNU/Linux 12 (bookworm), x86_64, Qt 5.15.8"
constexpr char ProgramVersion[] = "Program version";
constexpr char Platform[] = "platform";

// A test page's request ended, with the time it took:
//   Test "Setup download" took 1534 ms
constexpr char Test[] = "Test";
constexpr char Took[] = "took";
constexpr char Milliseconds[] = "ms";

// The test pages in the order the wizard shows them: the name their
// duration line gives, and the lines their verdicts log (the download asks
// the user no question).
struct TestPage
{
    const char *name;
    const char *passed;
    const char *rejected;
};
constexpr TestPage SetupDownload{"Setup download", nullptr, nullptr};
constexpr TestPage SetupUpload{"Setup upload", "Setup send/received correctly",
                               "Sending back setup to DSO failed."};
constexpr TestPage Measurements{"Measurements", "DSO measurement, OK",
                                "Doing measurements from DSO failed."};
constexpr TestPage Screenshot{"Screenshot", "DSO Screenshot, OK", "Screenshot from DSO failed."};
constexpr TestPage TestPages[] = {SetupDownload, SetupUpload, Measurements, Screenshot};

}  // namespace LogTexts
