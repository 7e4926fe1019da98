#include "driver/run.h"
#include "util/process.h"

int main(int argc, char** argv) {
  return runMain(dos::commandLineWords(argc, argv));
}
