#pragma once

#include <QByteArray>

class SimSettings;

// Draws the instrument's screen: graticule and one trace per channel as the
// settings describe them. Raster drawing only (no fonts), so no GUI
// application object is needed.
class SimScreen
{
public:
    // format: an image format Qt writes ("PNG", "BMP"); empty on failure.
    static QByteArray render(const SimSettings &settings, const QByteArray &format);
};
