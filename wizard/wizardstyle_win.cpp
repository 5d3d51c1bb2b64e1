#include "wizard/wizardstyle.h"

#include <QWizard>

#include <windows.h>

namespace {

// Wine's ntdll exports its version; Windows' own does not.
bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

void applySystemWizardStyle(QWizard *wizard)
{
    // The Aero look draws its button row into a frame extended by desktop
    // composition, which Wine does not provide: the row comes out cut off.
    // Windows keeps its native look.
    if (runsUnderWine())
        wizard->setWizardStyle(QWizard::ModernStyle);
}
