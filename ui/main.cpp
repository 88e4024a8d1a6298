/*
 * Hands the arguments to RunPestrel and returns its exit code.
 */
#include "ui/app.h"

int main(int argc, char** argv) {
  return pestrel::RunPestrel(argc, argv);
}
