// Folder listing on Windows: FindFirstFileW / FindNextFileW over "*.*" in the folder's full path.
#include "firmware/FolderScan.h"
#include "platform/OwnedHandlesWin32.h"

#include <windows.h>

#include <utility>

namespace {

// Makes two calls: the first, with no buffer, asks for the length including the terminator, and
// the second fills the string. For a 10-character result, needed is 11 and written is 10, so the
// string is cut to 10. A result that no longer fits the buffer gives an empty string.
std::wstring FullPathOf(const std::wstring& folder)
{
    DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(folder.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return {};
    full.resize(written);
    return full;
}

} // namespace

bool ForEachFolderEntry(const std::wstring& folder, const FolderEntryVisitor& visit)
{
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::wstring prefix = FullPathOf(folder);
    if (prefix.empty())
        return false;
    // Either separator is accepted, so "C:\" keeps its single separator.
    if (prefix.back() != L'\\' && prefix.back() != L'/')
        prefix += L'\\';
    WIN32_FIND_DATAW entry{};
    // "*.*" matches every name, "." and ".." included.
    CFindHandle find(FindFirstFileW((prefix + L"*.*").c_str(), &entry));
    if (!find.IsValid())
        return false;
    do {
        const DWORD attributes = entry.dwFileAttributes;
        // The directory bit wins over the device bit, and an entry with neither bit counts as a
        // File.
        visit(prefix + entry.cFileName, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderEntryKind::Directory
                                        : (attributes & FILE_ATTRIBUTE_DEVICE)  ? FolderEntryKind::Other
                                                                                : FolderEntryKind::File);
    } while (FindNextFileW(find.Get(), &entry));
    return true;
}
