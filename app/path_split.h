#pragma once
#include <string>

// A path split into drive, directory, file name and extension, as the C
// library's path split gives them: the directory keeps its trailing '/',
// the extension its leading dot. Paths here have no drive, so it stays empty.
class CPathSplit {
public:
    CPathSplit() = default;
    void SetPath(const std::string& path);

    // The file name or the extension, only when the directory, the name and
    // the extension are all present; otherwise out is left unchanged.
    bool GetName(std::string& out) const;
    bool GetExtension(std::string& out) const;

    const std::string& Drive() const { return m_drive; }
    const std::string& Dir() const { return m_dir; }
    const std::string& Name() const { return m_name; }
    const std::string& Ext() const { return m_ext; }

private:
    bool IsComplete() const { return !m_dir.empty() && !m_name.empty() && !m_ext.empty(); }

    std::string m_drive, m_dir, m_name, m_ext;
};
