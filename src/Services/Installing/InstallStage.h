#pragma once

namespace Quenmark {

// The phase an install or uninstall is in, for the row's progress display.
enum class InstallStage : int {
    Downloading = 0,         // the transfer of the installer file
    Verifying = 1,           // size, digest and signature; also a verified download reused
    Launching = 2,           // starting an installer or uninstaller
    WaitingForInstaller = 3, // waiting for it to exit
};

} // namespace Quenmark
