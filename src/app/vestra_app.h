#pragma once

#include "app/startup_core.h"

// The application object: start-up before any window, then the program's windows one after the
// other, each in its own modal loop. Its life is the program's life.
class CVestraApp {
 public:
  // Runs the whole program: false when the main window has closed (the normal end). A second
  // instance and an upgrade hand-off end the process inside with exit code 0.
  bool InitInstance();
  // The process exit code.
  int ExitInstance();

 private:
  app::StartupCore m_startup;
  int m_exitCode = 0;
};
