// Windows translates line ends on standard input unless told otherwise.
// Standard output stays in text mode: listing lines end in CR LF there.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standin_files.h"

void useBinaryStdio() {
  _setmode(_fileno(stdin), _O_BINARY);
}
