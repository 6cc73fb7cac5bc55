#pragma once
// A recording fake of the output image builders for the model's tests:
// every builder notes its call, appends the scripted bytes to its images and
// answers as scripted. Install one for the length of a test with
// ScopedFakeOutputImageBuilders.
#include "core/chunks/byte_stream.h"
#include "core/services/output_image_services.h"
#include "core/document/zr1_doc.h"

#include <string>
#include <vector>

class FakeOutputImageBuilders : public IOutputImageBuilders {
public:
    struct Call {
        std::string kind;  // "orva", "tunlet", "mobile"
        COrvaBuildOptions options;
        COutputChannelBlock block;
    };
    std::vector<Call> calls;

    // Script.
    int result = 1;
    std::vector<uint8_t> bytes = {'i', 'm', 'g'};  // appended to each image
    bool cancel = false;                          // the user cancels: report flag 1
    bool throwNoMemory = false;

    int BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                       COutputChannelBlock block) override
    {
        return Build("orva", doc, {&image}, options, block);
    }
    int BuildTunletImage(CZR1Doc& doc, const COutputImages& images, const COrvaBuildOptions& options,
                         COutputChannelBlock block) override
    {
        return Build("tunlet", doc, {images.begin(), images.end()}, options, block);
    }
    int BuildMobileImage(CZR1Doc& doc, CByteStream& image, const COrvaBuildOptions& options,
                         COutputChannelBlock block) override
    {
        return Build("mobile", doc, {&image}, options, block);
    }

private:
    int Build(const char* kind, CZR1Doc& doc, const std::vector<CByteStream*>& images,
              const COrvaBuildOptions& options, const COutputChannelBlock& block)
    {
        calls.push_back({kind, options, block});
        if (throwNoMemory) throw -108;
        for (CByteStream* image : images) image->Write(bytes.data(), bytes.size());
        if (cancel) doc.SetReportFlag(1);
        return result;
    }
};

class ScopedFakeOutputImageBuilders {
public:
    ScopedFakeOutputImageBuilders() { InstallOutputImageBuilders(&builders); }
    ~ScopedFakeOutputImageBuilders() { InstallOutputImageBuilders(nullptr); }
    ScopedFakeOutputImageBuilders(const ScopedFakeOutputImageBuilders&) = delete;
    ScopedFakeOutputImageBuilders& operator=(const ScopedFakeOutputImageBuilders&) = delete;

    FakeOutputImageBuilders builders;
};
