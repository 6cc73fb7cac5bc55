// The tool SMF images of the document and its native song files.
#include "core/zr1_doc.h"

// No image can be made yet.
int CZR1Doc::makeZR3NativeFormat(CByteStream&, int, int, int)
{
    return 0;
}

int CZR1Doc::MakeNativeImageForDevice(CByteStream&, CByteStream&, CByteStream&, CByteStream&, int)
{
    return 0;
}
