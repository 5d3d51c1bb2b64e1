#pragma once

#include <QLocale>

// Installs on the running application the program's translation for the
// first of `locale`'s UI languages that has one, and Qt's own translation of
// its standard texts (wizard buttons, dialogs) from Qt's translations folder.
// A language without a translation keeps the English texts. Call it on the GUI
// thread after the application object exists and before any window is built;
// the translators live as long as the application.
void installTranslations(const QLocale &locale = QLocale());
