// TarvioApplication: what the launcher relies on about the operator
// application Tarvio, a separate program: where its executable may be, the
// title of its top-level window, and how it is asked to close or minimise.
// Also the fixed values of the launcher's own start-up wait and failure
// message.
#ifndef LAUNCHER_TARVIOAPPLICATION_H
#define LAUNCHER_TARVIOAPPLICATION_H

#include <stdint.h>

const wchar_t TarvioWindowTitle[] = L"Tarvio";

// Tried in this order; the second only when the first cannot be started.
const wchar_t TarvioPrimaryExecutable[] =
    L"\\Program Files\\Tarvio\\bin\\Zivuva.voz";
const wchar_t TarvioFallbackExecutable[] =
    L"\\Program Files\\Tarvio\\Zivuva.voz";

// The platform's new-console process creation flag, the only flag passed.
const uint32_t CreateNewConsole = 0x10;

// After starting the application its window is looked for at once and then
// once per interval until the limit has passed.
const uint32_t WindowWaitLimitMs = 30000;
const uint32_t WindowCheckIntervalMs = 1000;

const wchar_t LaunchFailureText[] = L"Unable to launch Zivuva.voz";
const wchar_t LaunchFailureCaption[] = L"ZizivuVEZOviduvi.diz";
// A single OK button, no icon.
const uint32_t MessageBoxOk = 0;

// The platform's "minimise" show command and "close" window message.
const int ShowMinimize = 6;
const uint32_t CloseMessage = 16;

#endif
