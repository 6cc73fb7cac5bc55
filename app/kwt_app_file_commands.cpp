// What the application keeps of its file work, for the song commands
// (app/app_file_commands.cpp), the export commands and the batch run: the
// document operations, the plain file dialog, the batch run's lines on
// standard error and output, and the export's write.
#include "app/kwt_app.h"

#include "app/document_file_ops.h"
#include "app/message_format.h"
#include "core/document/zr1_doc.h"
#include "platform/file_path.h"
#include "strings/string_ids.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The default folder kind of a save dialog.
constexpr int kAppDefaultDirOutput = 1;

// The name a batch run prints for a file it wrote: absolute, as a save names
// its files, so that every kind of output is named alike whatever the user
// typed. "." and ".." steps go where the shorter name still reaches the same
// file; after a link to a folder a ".." does not, and the name stays whole.
std::string WrittenFileName(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    const std::filesystem::path normal = absolute.lexically_normal();
    if (normal == absolute) return normal.string();
    return std::filesystem::equivalent(normal, absolute, error) && !error ? normal.string() : absolute.string();
}

} // namespace

IDocumentFileOps& CKwtApp::DocumentOps()
{
    if (!m_docOps) m_docOps = std::make_unique<CDocumentFileOps>();
    return *m_docOps;
}

void CKwtApp::SetDocumentFileOps(std::unique_ptr<IDocumentFileOps> ops)
{
    m_docOps = std::move(ops);
}

bool CKwtApp::AskFileName(bool save, int extId, int filterId, int dirKind, std::string& path, const std::string& comment,
                          CFileDialogPanel* panel)
{
    FileDialogSpec dialog;
    dialog.save = save;
    dialog.defaultExt = LoadString(extId);
    dialog.filter = LoadString(filterId);
    if (dirKind >= 0) dialog.initialDir = GetDefaultDir(dirKind);
    // A song's save dialog without an output folder set starts beside the
    // song, with its name and the output's extension (as the working folder
    // with an empty name helped nobody).
    if (save && dirKind == kAppDefaultDirOutput && m_pDocument && !m_pDocument->GetPathName().empty()) {
        const std::string& song = m_pDocument->GetPathName();
        if (dialog.initialDir.empty()) dialog.initialDir = platform::FolderOf(song);
        const std::string title = FileTitleOf(song);
        if (!title.empty()) dialog.initialName = dialog.defaultExt.empty() ? title : title + "." + dialog.defaultExt;
    }
    dialog.comment = comment;
    dialog.panel = panel;
    // A batch run asks nobody.
    if (IsBatchMode()) return false;
    return Ui().GetFileName(dialog, path);
}

void CKwtApp::BatchError(const std::string& reason) const
{
    std::fprintf(stderr, "sonquill: %s\n", reason.c_str());
    std::fflush(stderr);
}

void CKwtApp::BatchError(int id, const std::vector<MsgArg>& args) const
{
    BatchError(FormatMessageText(LoadString(id), args));
}

void CKwtApp::BatchWrote(const std::string& path)
{
    for (const std::string& loss : m_batchLossesHeld) BatchMessage(loss);
    m_batchLossesHeld.clear();
    m_batchWritten.push_back(path);
    std::printf("%s\n", WrittenFileName(path).c_str());
    std::fflush(stdout);
}

void CKwtApp::BatchLoss(const std::string& text)
{
    if (m_batchWritten.empty())
        m_batchLossesHeld.push_back(text);
    else
        BatchMessage(text);
}

bool CKwtApp::WriteExportFile(const std::string& path, const void* data, std::size_t size)
{
    // The box names the file and the system's reason, as a song save's
    // does, in the window and so in a batch run's lines.
    if (!WriteWholeFileOrSay(*this, msg::kSaveFileNotWritten, path, data, size)) return false;
    if (IsBatchMode()) BatchWrote(path);
    return true;
}
