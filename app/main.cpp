// tarn: the stand-in host program. It installs message handlers that print every message with its
// kind character on standard error and reports the library's build line.
#include <cstdio>

#include "tnKit.h"
#include "tnMessages.h"

namespace {

int printMessage(char* text, int kind)
{
    fprintf(stderr, "[%c] %s", kind, text);
    return 1;
}

}  // namespace

int main()
{
    seterrorhandler(printMessage);
    setwarninghandler(printMessage);
    setinfohandler(printMessage);
    setfileinfohandler(printMessage);

    info("%s", tnKit::getBuildInfo());
    return 0;
}
