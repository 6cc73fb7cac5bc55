// Building the output images of a save.
#include "core/zr1_doc.h"

#include <memory>

// No builder is linked yet: the images are made fresh and stay empty.
int CZR1Doc::MakeOrvaImages(const COrvaBuildOptions&)
{
    DeleteOutputImages();
    for (auto& image : m_images) image = std::make_unique<CByteStream>();
    return 0;
}
