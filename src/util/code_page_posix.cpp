#include "util/code_page.h"

namespace dos {

// Lists and DIZ files come from DOS machines and BBS software, whose code
// page is 437 whatever the locale of the machine that now holds them.
const CodePage& legacyCodePage() {
  return codePage437();
}

}  // namespace dos
