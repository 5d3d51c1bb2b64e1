#pragma once

#include <QByteArray>
#include <QSize>

class SimSettings;

// How one DSO shows its screen in a hardcopy: the display's size in pixels,
// the model name in its title bar, and whether the colours are inverted (the
// ink-saving hardcopy most DSOs offer).
struct SimScreenLook
{
    QSize size = QSize(800, 480);
    QByteArray label;
    bool inverted = false;
};

// Draws the instrument's screen: title bar with the label, graticule and one
// trace per channel as the settings describe them. Raster drawing only (the
// label comes from a built-in bitmap font), so no GUI application object is
// needed.
class SimScreen
{
public:
    // format: an image format Qt writes ("PNG", "BMP"); empty on failure.
    static QByteArray render(const SimSettings &settings, const QByteArray &format,
                             const SimScreenLook &look = SimScreenLook());
};
