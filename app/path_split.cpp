/*
 * Splits a path at its last slash and the file part at its last dot: "/a/b.c.x" gives "/a/", "b.c"
 * and ".x".
 */
#include "app/path_split.h"

void CPathSplit::SetPath(const std::string& path)
{
    m_drive.clear();
    const std::size_t slash = path.find_last_of('/');
    m_dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searching the file part alone keeps a dot in a directory name from starting an extension.
    const std::size_t dot = file.find_last_of('.');
    m_name = dot == std::string::npos ? file : file.substr(0, dot);
    m_ext = dot == std::string::npos ? std::string() : file.substr(dot);
}

bool CPathSplit::GetName(std::string& out) const
{
    if (!IsComplete()) return false;
    out = m_name;
    return true;
}

bool CPathSplit::GetExtension(std::string& out) const
{
    if (!IsComplete()) return false;
    out = m_ext;
    return true;
}
