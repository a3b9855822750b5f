// Key names off Windows: the punctuation keys of a US keyboard, the layout the tests assume.
#include "platform/shortcut.h"

namespace platform {

std::string KeyName(unsigned virtualKey)
{
    static const struct {
        unsigned key;
        const char* name;
    } kUsKeys[] = {{0xBA, ";"}, {0xBB, "="}, {0xBC, ","},  {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
                   {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"}};
    for (const auto& k : kUsKeys)
        if (k.key == virtualKey)
            return k.name;
    return "";
}

}  // namespace platform
