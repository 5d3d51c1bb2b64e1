#pragma once

class QWizard;

// Gives the wizard the look it should have on this system: the style's own
// choice, except where that look cannot be drawn. One implementation per
// operating system.
void applySystemWizardStyle(QWizard *wizard);
