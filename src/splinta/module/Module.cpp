// The module's one export. The plug-in frame (plugin/) holds the real entry; this file only makes
// it the single visible symbol of Splinta.so.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Ostrana_Entry(int32_t code, uint32_t* data)
{
    (void)code;
    (void)data;
    return -1; // replaced when the plug-in frame lands
}
