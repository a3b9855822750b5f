// The command words "Install" and "Uninstall" of vardex.exe, run before any window exists.
#pragma once

namespace app {

// Errors escape as exceptions; the entry reports them and ends with exit code 1.
void InstallCommand();
void UninstallCommand();

}  // namespace app
