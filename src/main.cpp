/*
 * Hands the command line's words and a console output to runMain, whose result becomes the exit
 * status.
 */
#include "driver/output.h"
#include "driver/run.h"
#include "util/process.h"

int main(int argc, char** argv) {
  ConsoleOutput console;
  return runMain(dos::commandLineWords(argc, argv), console);
}
