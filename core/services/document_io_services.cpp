#include "core/services/document_io_services.h"

namespace {

class AbsentDocumentIo final : public IDocumentIoServices {
public:
    uint32_t ConvertSmfToToolImage(int, std::vector<uint8_t>, uint32_t&, std::vector<uint8_t>& image) override
    {
        // Emptied so that a reused vector cannot pass off an earlier image as this result.
        image.clear();
        return 0;
    }
};

AbsentDocumentIo g_absentIo;
IDocumentIoServices* g_io = &g_absentIo;

IDocumentShellServices g_absentShell;
IDocumentShellServices* g_shell = &g_absentShell;

} // namespace

IDocumentIoServices& DocumentIo() { return *g_io; }

void InstallDocumentIoServices(IDocumentIoServices* services)
{
    g_io = services ? services : &g_absentIo;
}

IDocumentShellServices& DocumentShell() { return *g_shell; }

void InstallDocumentShellServices(IDocumentShellServices* services)
{
    g_shell = services ? services : &g_absentShell;
}
