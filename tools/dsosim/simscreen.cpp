#include "simscreen.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include "tools/dsosim/simsettings.h"

namespace {

constexpr int Width = 800;
constexpr int Height = 480;
constexpr int Divisions = 10;
constexpr int VerticalDivisions = 8;
constexpr double VoltsPerDivision = 0.5;

const QRgb TraceColours[] = {qRgb(240, 220, 40), qRgb(60, 200, 240), qRgb(230, 80, 200),
                             qRgb(80, 220, 90)};

}  // namespace

QByteArray SimScreen::render(const SimSettings &settings, const QByteArray &format)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    for (int i = 0; i <= Divisions; ++i)
        painter.drawLine(i * (Width - 1) / Divisions, 0, i * (Width - 1) / Divisions, Height - 1);
    for (int i = 0; i <= VerticalDivisions; ++i) {
        const int y = i * (Height - 1) / VerticalDivisions;
        painter.drawLine(0, y, Width - 1, y);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    const double seconds = settings.number("TIMEBASE:SCALE") * Divisions;
    const double pixelsPerVolt = Height / (VerticalDivisions * VoltsPerDivision);
    for (int channel = 1; channel <= 4; ++channel) {
        const QByteArray prefix = "CH" + QByteArray::number(channel) + ':';
        const double amplitude = settings.number(prefix + "AMPLITUDE");
        const double frequency = settings.number(prefix + "FREQUENCY");
        const double offset = settings.number(prefix + "OFFSET");
        QPolygonF trace;
        for (int x = 0; x < Width; ++x) {
            const double t = seconds * x / Width;
            const double volts = offset + amplitude * std::sin(2 * M_PI * frequency * t);
            trace.append(QPointF(x, Height / 2.0 - volts * pixelsPerVolt));
        }
        painter.setPen(QPen(QColor(TraceColours[channel - 1]), 1.5));
        painter.drawPolyline(trace);
    }
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        return QByteArray();
    return bytes;
}
