// velantrix: the pulse-height spectrometer's window.
#include "ui/Program.h"

int main(int argc, char** argv) {
  return RunProgram(argc, argv);
}
