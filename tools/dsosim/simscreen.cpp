/*
 * Paints an oscilloscope screen from the settings and returns it as an encoded image file in
 * memory. render() draws in layers: background, title bar with the model name, dotted graticule,
 * then the sine trace of each channel on top. The name is drawn from a built-in dot font, so it
 * does not depend on installed fonts. An empty result means that the size was too small or the
 * image could not be encoded.
 */
#include "simscreen.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include "tools/dsosim/simsettings.h"

namespace {

constexpr int Divisions = 10;
constexpr int VerticalDivisions = 8;
// Fixed for every channel: eight divisions of 0.5 V make the graticule 4 V high, from -2 V to +2
// V.
constexpr double VoltsPerDivision = 0.5;

// Indexed by channel number minus one, so it needs an entry for each channel that render() draws.
const QRgb TraceColours[] = {qRgb(240, 220, 40), qRgb(60, 200, 240), qRgb(230, 80, 200),
                             qRgb(80, 220, 90)};

// A 5 x 7 dot font for model names: each row's five dots, the leftmost in
// bit 4. Characters it lacks are left blank.
constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
const struct Glyph
{
    char character;
    quint8 rows[GlyphHeight];
} Glyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
};

// Lower-case ASCII letters share the upper-case glyphs. Returns null for a character the font
// lacks.
const Glyph *glyphFor(char character)
{
    const char upper =
        (character >= 'a' && character <= 'z') ? char(character - 'a' + 'A') : character;
    for (const Glyph &glyph : Glyphs) {
        if (glyph.character == upper)
            return &glyph;
    }
    return nullptr;
}

// Draws text with its top left corner at origin, each dot a square of dot
// pixels.
void drawText(QPainter &painter, const QPoint &origin, const QByteArray &text, int dot,
              const QColor &colour)
{
    int x = origin.x();
    for (const char character : text) {
        if (const Glyph *glyph = glyphFor(character)) {
            for (int row = 0; row < GlyphHeight; ++row) {
                for (int column = 0; column < GlyphWidth; ++column) {
                    // The mask starts at bit 4 and moves right with the column: a row of 0x04 sets
                    // only column 2, the middle dot.
                    if (glyph->rows[row] & (0x10 >> column))
                        painter.fillRect(x + column * dot, origin.y() + row * dot, dot, dot,
                                         colour);
                }
            }
        }
        // Moves on by five dots and one of spacing, also after a character without a glyph, which
        // leaves the gap.
        x += (GlyphWidth + 1) * dot;
    }
}

}  // namespace

QByteArray SimScreen::render(const SimSettings &settings, const QByteArray &format,
                             const SimScreenLook &look)
{
    const int width = look.size.width();
    const int height = look.size.height();
    // Refuses sizes below 10 x 32 pixels, including empty and negative ones, before an image is
    // created.
    if (width < Divisions || height < 4 * VerticalDivisions)
        return QByteArray();
    QImage image(look.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);

    // The title bar takes a sixteenth of the screen, the graticule the rest.
    const int barHeight = height / 16;
    // The two extra dots leave a margin above and below the text. A screen 480 high has a bar of
    // 30 pixels, so a dot is 30 / 9 = 3 pixels and the text 21 high. The minimum of 1 keeps the
    // text visible on small screens.
    const int dot = qMax(1, barHeight / (GlyphHeight + 2));
    painter.fillRect(0, 0, width, barHeight, QColor(40, 40, 60));
    drawText(painter, QPoint(dot * 2, (barHeight - GlyphHeight * dot) / 2), look.label, dot,
             Qt::white);
    const QRect grid(0, barHeight, width, height - barHeight);

    painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    for (int i = 0; i <= Divisions; ++i) {
        // Scaling by width - 1 puts the last line on the last pixel column: at 640 pixels the
        // lines run from x = 0 to x = 639.
        const int x = i * (width - 1) / Divisions;
        painter.drawLine(x, grid.top(), x, grid.bottom());
    }
    for (int i = 0; i <= VerticalDivisions; ++i) {
        const int y = grid.top() + i * (grid.height() - 1) / VerticalDivisions;
        painter.drawLine(0, y, width - 1, y);
    }

    // Switched on only after the graticule, so that its straight lines stay sharp while the traces
    // are smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    const double seconds = settings.number("TIMEBASE:SCALE") * Divisions;
    // On a screen 480 high the graticule has 450 pixels, which gives 450 / 4 = 112.5 pixels per
    // volt. Its centre, 0 V, lies at 30 + 225 = 255.
    const double pixelsPerVolt = grid.height() / (VerticalDivisions * VoltsPerDivision);
    const double centre = grid.top() + grid.height() / 2.0;
    for (int channel = 1; channel <= 4; ++channel) {
        const QByteArray prefix = "CH" + QByteArray::number(channel) + ':';
        const double amplitude = settings.number(prefix + "AMPLITUDE");
        const double frequency = settings.number(prefix + "FREQUENCY");
        const double offset = settings.number(prefix + "OFFSET");
        QPolygonF trace;
        for (int x = 0; x < width; ++x) {
            // The screen spans ten times the timebase scale, and each pixel column gets one sample
            // of the sine, starting at phase zero on the left.
            const double t = seconds * x / width;
            const double volts = offset + amplitude * std::sin(2 * M_PI * frequency * t);
            // Subtracted because y grows downwards: with the numbers above, +1 V lands at y =
            // 142.5.
            trace.append(QPointF(x, centre - volts * pixelsPerVolt));
        }
        painter.setPen(QPen(QColor(TraceColours[channel - 1]), 1.5));
        painter.drawPolyline(trace);
    }
    // The painter has to let go of the image before its pixels are inverted and saved.
    painter.end();
    // Inverts the finished picture, title bar and traces included, so the black background turns
    // white.
    if (look.inverted)
        image.invertPixels();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format name selects Qt's image writer; one that Qt has no writer for makes save() fail.
    if (!image.save(&buffer, format.constData()))
        return QByteArray();
    return bytes;
}
