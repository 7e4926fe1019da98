// POSIX streams carry bytes as they are.
#include "standin_files.h"

void useBinaryStdio() {}
