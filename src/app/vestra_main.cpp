// vestra: the costume-swap program.
#include "app/vestra_app.h"

int main() {
  CVestraApp theApp;
  theApp.InitInstance();
  return theApp.ExitInstance();
}
