/*
 * Describes one simulated oscilloscope family as tables plus a few command handlers. Setting
 * commands all run through settingCommand(), while the mean query and the screen image have
 * handlers of their own. The handlers read the instrument's stored settings through the same table
 * that defines the setting commands, so a header, format or tone set earlier shapes later replies.
 */
#include "yokogawafamily.h"

#include "tools/dsosim/simcommoncommands.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/simmeasurement.h"
#include "tools/dsosim/simmodeltable.h"
#include "tools/dsosim/simscreen.h"
#include "tools/dsosim/simsettings.h"
#include "tools/dsosim/simsettingtable.h"

namespace {

constexpr int Channels = 4;
// A screen image takes the DSO a good while.
constexpr int ImageMs = 1000;
constexpr int BlockDigits = 8;

const SimSettingTable &settings()
{
    // The second column is the key that answer() and sendImage() look up by literal text, so a key
    // renamed here must change there too.
    static const SimSettingTable table({
        {"COMMunicate:REMote", "COMMUNICATE:REMOTE", "0", SimSettingRow::Switch, {}, 1},
        {"COMMunicate:HEADer", "COMMUNICATE:HEADER", "1", SimSettingRow::Switch, {}, 1},
        {"TIMebase:TDIV", "TIMEBASE:SCALE", "0.0005", SimSettingRow::Number, {}, 1},
        {"CHANnel#:VDIV", "CHANNEL%1:VDIV", "0.5", SimSettingRow::Number, {}, Channels},
        {"IMAGe:BACKground",
         "IMAGE:BACKGROUND",
         "NORMAL",
         SimSettingRow::Word,
         {"NORMal", "TRANsparent"},
         1},
        {"IMAGe:FORMat", "IMAGE:FORMAT", "PNG", SimSettingRow::Word, {"BMP", "PNG", "JPEG"}, 1},
        {"IMAGe:TONE",
         "IMAGE:TONE",
         "COLOR",
         SimSettingRow::Word,
         {"COLor", "GRAY", "OFF", "REVerse"},
         1},
    });
    return table;
}

const SimModelTable &models()
{
    static const SimModelTable table({{"", QSize(1024, 768)}});
    return table;
}

const struct
{
    // choice is matched against the stored IMAGE:FORMAT word and format goes to
    // SimScreen::render(); only JPEG differs between the two, becoming JPG.
    const char *choice;
    const char *format;
} ImageFormats[] = {{"BMP", "BMP"}, {"PNG", "PNG"}, {"JPEG", "JPG"}};

SimReply answer(SimContext &context, const SimReply &reply)
{
    // Read after the caller has built its reply, so whatever apply() changed in settingCommand()
    // already counts here.
    const bool headers =
        settings().value(context.instrument().settings(), "COMMUNICATE:HEADER") == "1";
    return headers ? SimSettingTable::withHeader(context, reply) : reply;
}

SimReply settingCommand(SimContext &context)
{
    return answer(context, settings().apply(context));
}

SimReply averageValue(SimContext &context)
{
    const int channel = context.suffix(0);
    // The table's suffixes start at 1, so CHANnel0 and CHANnel5 both fail with -114 before any
    // value is measured.
    if (channel < 1 || channel > Channels)
        return context.fail(-114, "Header suffix out of range");
    const double value =
        SimMeasurement::value(context.instrument().settings(), channel, SimMeasurement::Mean);
    return answer(context, SimReply::text(SimMeasurement::text(value)));
}

SimReply sendImage(SimContext &context)
{
    SimInstrument &instrument = context.instrument();
    const QByteArray choice = settings().value(instrument.settings(), "IMAGE:FORMAT");
    // Stays empty when no row matches, so a word added to IMAGe:FORMat needs a row in ImageFormats
    // as well.
    QByteArray format;
    for (const auto &row : ImageFormats) {
        if (choice == row.choice)
            format = row.format;
    }
    // Compares with the full upper-case word, not the table's REVerse; GRAY and OFF are drawn
    // uninverted, like COLOR.
    const bool inverted = settings().value(instrument.settings(), "IMAGE:TONE") == "REVERSE";
    instrument.occupy(ImageMs);
    // Returned without answer(), so COMMUNICATE:HEADER has no part in this reply.
    return context.blockReply(
        SimScreen::render(instrument.settings(), format, models().look(instrument, inverted)),
        BlockDigits);
}

QVector<SimCommandEntry> commands()
{
    QVector<SimCommandEntry> entries = SimCommonCommands::entries();
    entries += {
        {"MEASure:CHANnel#:AVERage:VALue?", averageValue},
        {"IMAGe:SEND?", sendImage},
    };
    entries += settings().commands(settingCommand);
    return entries;
}

}  // namespace

const SimFamily &YokogawaFamily::family()
{
    // Built on the first call, which also runs commands(); later calls return the same object.
    static const SimFamily family("YOKOGAWA,710130,91T524631,F2.42", {}, commands());
    return family;
}
