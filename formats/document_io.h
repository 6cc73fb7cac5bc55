#pragma once
#include "core/services/document_io_services.h"

// The file formats layer's side of the document's loads: the Standard MIDI
// File import of chip modes 3 and 5 through the SMF folder and the SMF
// converter library (CCnvLibrary), and the naming of the faults of a file
// that the chip-mode-1/2 reader refused.
class CDocumentIo final : public IDocumentIoServices {
public:
    uint32_t ConvertSmfToToolImage(int converterType, std::vector<uint8_t> file, uint32_t& flags,
                                   std::vector<uint8_t>& image) override;
    bool SaySmfFormFault(const uint8_t* data, std::size_t size) override;
    SmfTempos TemposOfSmf(const uint8_t* data, std::size_t size) override;
    std::vector<SmfProgramAfterNote> ProgramsAfterNotesOfSmf(const uint8_t* data, std::size_t size) override;
};

// The application's lines: install this layer's implementation at start-up
// and remove it (the model then answers as without a converter library)
// when the application ends.
void InstallDocumentIo();
void RemoveDocumentIo();
