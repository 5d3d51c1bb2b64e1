#include "wizard/wizardstyle.h"

// Every Linux desktop draws the style's own choice of look.
void applySystemWizardStyle(QWizard *) {}
