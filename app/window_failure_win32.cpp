// The failure window on Windows: the system's message box, with its error icon and one OK
// button, titled "dossier-update".
#include <windows.h>

#include <string>

#include "app/window_failure.h"
#include "base/terminal_text.h"
#include "base/windows_text.h"

namespace du {

void ShowFailureWindow(std::string_view message) {
  const std::wstring text = WideText(TerminalSafe(message), op::kShow, Tr("the failure's message"));
  ::MessageBoxW(nullptr, text.c_str(), L"dossier-update", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace du
