// Start-up: the application object, the main window and the message loop.
#pragma once

namespace pestrel {

// Runs the reader and returns the process's exit code: 0; 1 when running out of memory
// ended it, or when a running reader holds the single-instance channel but did not answer.
int RunPestrel(int argc, char** argv);

}  // namespace pestrel
