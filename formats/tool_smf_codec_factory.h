#pragma once
#include <functional>
#include <memory>

#include "core/tool_smf_codec_services.h"

class CZR1Doc;

// Makes the codec of this layer for the model: each codec consults the song
// document that the source names when it is made (none: the codec answers as
// for a song without parts, notes or GV set).
class CToolSmfCodecFactory final : public IToolSmfCodecFactory {
public:
    using DocumentSource = std::function<CZR1Doc*()>;

    explicit CToolSmfCodecFactory(DocumentSource currentDocument = {}) : m_currentDocument(std::move(currentDocument)) {}
    std::unique_ptr<IToolSmfCodec> CreateCodec() override;

private:
    DocumentSource m_currentDocument;
};

// The application's one line: installs a factory of this layer's codec whose
// codecs consult the document the source names. An empty source removes it
// again (the model then makes no codec).
void InstallToolSmfCodecFactory(CToolSmfCodecFactory::DocumentSource currentDocument);
