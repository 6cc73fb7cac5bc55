/*
 * Carries out the file commands by handing each call to the song document, to free functions that
 * compile or write a format, to the output image builders or to the converter library. It keeps no
 * state between calls, and most results go back as they come. The two builds that take no options
 * from the caller, MakeSaveImageZR12 and BuildOrvaImage, fill them in here.
 */
#include "app/document_file_ops.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/services/output_image_services.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "formats/zr1_smf_writer.h"
#include "formats/zr1_song_image.h"

#include <algorithm>
#include <iterator>

std::unique_ptr<CZR1Doc> CDocumentFileOps::NewDocument()
{
    return std::make_unique<CZR1Doc>();
}

int CDocumentFileOps::CheckBeforeExport(CZR1Doc& doc)
{
    return doc.CheckBeforeExport();
}

int CDocumentFileOps::MakeOrvaImages(CZR1Doc& doc, const COrvaBuildOptions& options)
{
    return doc.MakeOrvaImages(options);
}

// Takes the build options from the document, has it build its images and then reads back the
// first. An image of size 0 looks the same to the caller as a failed build.
int CDocumentFileOps::MakeSaveImageZR12(CZR1Doc& doc)
{
    const ChipMode mode = App().GetZRMode();
    if (!chip::IsZr12(mode)) return 0;
    COrvaBuildOptions options;
    options.timebase = doc.GetTimebaseMs();
    options.compress = doc.GetCompress();
    options.dvxOption = doc.GetOptionWord();
    if (!doc.MakeOrvaImages(options)) return 0;
    const CByteStream* image = doc.GetOutputImage(0);
    return image ? image->GetSize() : 0;
}

int CDocumentFileOps::BuildOrvaImage(CZR1Doc& doc, CByteStream& image, const SetupBlock& block)
{
    IOutputImageBuilders* builders = OutputImageBuilders();
    // Without registered builders the answer is 0, as for a failure, and the stream is untouched.
    if (!builders) return 0;
    COrvaBuildOptions options;
    options.interactive = 0;
    // The builder takes its own block type, so the plain array is copied over; the copy must hold
    // at least as many bytes as the block.
    COutputChannelBlock copy;
    std::copy(std::begin(block), std::end(block), copy.begin());
    return builders->BuildOrvaImage(doc, image, options, copy);
}

int CDocumentFileOps::CompileZr1SongImage(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1,
                                          CByteStream& output, std::string& reason,
                                          std::vector<COrvaNoteOutcome>* outcomes, const CZR1Doc& song)
{
    // The leading `::` picks the free function; inside the class the plain name would mean this
    // method.
    return ::CompileZr1SongImage(orvaImage, bank0, bank1, output, reason, outcomes, &song);
}

int CDocumentFileOps::MakeToolSmfImage(CZR1Doc& doc, CByteStream& out, int muteNotes, int showBusy, int checkPcm)
{
    return doc.makeZR3NativeFormat(out, muteNotes, showBusy, checkPcm);
}

int CDocumentFileOps::WriteSmfZR1(CZR1Doc& doc, CByteStream& out, const SetupBlock& block,
                                  std::map<int, CNotesLeftOut>& tiedAtCap)
{
    // Without the `::` this method would call itself without end, as the arguments are the same.
    return ::WriteSmfZR1(doc, out, block, tiedAtCap);
}

int CDocumentFileOps::ReloadFromSmf(CZR1Doc& doc, const std::string& path)
{
    return doc.ReloadFromSmf(path);
}

uint32_t CDocumentFileOps::Convert(CnvParam& param, int type, int direction)
{
    // The library object lives for this call alone, and the converter works on the caller's own
    // record, passed by address with its size.
    CCnvLibrary library;
    return library.Convert(&param, CNV_PARAM_SIZE, type, direction);
}

bool CDocumentFileOps::IsConverterAvailable(int type, int direction)
{
    // The menu updates ask this several times a second: the answer is
    // remembered rather than the library loaded each time.
    return CCnvLibrary::ProbeAvailable(type, direction);
}
