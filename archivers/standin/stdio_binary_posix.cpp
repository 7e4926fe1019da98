// POSIX streams carry bytes as they are.
#include "archive_file.h"

void useBinaryStdio() {}
