// Building the output images of a save.
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/services/output_image_services.h"

#include <memory>

int CZR1Doc::MakeOrvaImages(const COrvaBuildOptions& options)
{
    DeleteOutputImages();
    for (auto& image : m_images) image = std::make_unique<CByteStream>();
    // The flag answers for this build only: a Cancel of an earlier build
    // must not silence the messages of this one.
    m_reportFlag = 0;

    int result = 0;
    try {
        ValidateMidiList(0);
        COutputChannelBlock block{};
        GetSetupBlock(block.data(), 1);

        IOutputImageBuilders* builders = OutputImageBuilders();
        if (builders) {
            switch (App().GetContentsClass()) {
            case contents::kClass1:
            case contents::kClass6:
            case contents::kClass7:
                result = builders->BuildMobileImage(*this, *m_images[0], options, block);
                break;
            case contents::kClass4:
                result = builders->BuildTunletImage(
                    *this, {m_images[0].get(), m_images[1].get(), m_images[2].get(), m_images[3].get()}, options,
                    block);
                break;
            case contents::kClass2:
            case contents::kClass3:
            case contents::kClass5:
            case contents::kClass8:
                result = builders->BuildOrvaImage(*this, *m_images[0], options, block);
                break;
            default:
                break;
            }
        }
    } catch (...) {
        // The in-process ORVA writers pass a failed allocation on; the save
        // sees a build that made nothing.
        result = 0;
    }

    // A build that failed leaves no bytes behind: the store writes whatever
    // the images hold, and the builders only ever append.
    if (result == 0)
        for (auto& image : m_images) image = std::make_unique<CByteStream>();
    return result;
}
