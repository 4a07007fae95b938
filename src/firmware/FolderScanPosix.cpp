// Folder listing off Windows: opendir / readdir over the folder's absolute path.
#include "firmware/FolderScan.h"

#include "platform/LastError.h"
#include "platform/TextConversion.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Owns one directory stream and closes it once.
class CDirectoryStream {
public:
    // Takes ownership of a stream that may be null when opendir failed; the destructor then closes
    // nothing.
    explicit CDirectoryStream(DIR* stream) : stream_(stream) {}
    ~CDirectoryStream()
    {
        if (stream_)
            ::closedir(stream_);
    }
    // Copying is deleted so that two owners never close the same stream.
    CDirectoryStream(const CDirectoryStream&) = delete;
    CDirectoryStream& operator=(const CDirectoryStream&) = delete;
    DIR* Get() const { return stream_; }

private:
    DIR* stream_;
};

// An absolute path comes back unchanged. A relative one gets the current directory and a slash put
// in front, without resolving "." or ".." parts. The result is empty, with errno left for the
// caller, when getcwd fails for any reason other than a buffer that is too small.
std::string AbsolutePathOf(const std::string& folder)
{
    if (!folder.empty() && folder[0] == '/')
        return folder;
    std::string current(4096, '\0');
    // The buffer doubles on each ERANGE (4096, 8192, 16384 bytes and so on) until the path fits.
    while (!::getcwd(current.data(), current.size())) {
        if (errno != ERANGE)
            return {};
        current.resize(current.size() * 2);
    }
    // getcwd ends the path with a NUL, so cutting at the first NUL trims the string to the path's
    // own length.
    current.resize(current.find('\0'));
    return current + "/" + folder;
}

} // namespace

bool ForEachFolderEntry(const std::wstring& folder, const FolderEntryVisitor& visit)
{
    if (folder.empty()) {
        SetLastErrorCode(3); // ERROR_PATH_NOT_FOUND
        return false;
    }
    std::string prefix = AbsolutePathOf(ToUtf8(folder));
    if (prefix.empty()) {
        SetLastErrorCode(ErrnoToSystemError(errno));
        return false;
    }
    CDirectoryStream stream(::opendir(prefix.c_str()));
    if (!stream.Get()) {
        SetLastErrorCode(ErrnoToSystemError(errno));
        return false;
    }
    // "/data" becomes "/data/", while "/" stays as it is, so its entries read "/etc" and not
    // "//etc".
    if (prefix.back() != '/')
        prefix += '/';
    // The prefix is converted once, so each entry converts only its own name.
    std::wstring widePrefix = FromUtf8(prefix);
    // readdir returns null both at the end and on an error, so an error part-way still ends in
    // true.
    while (const dirent* entry = ::readdir(stream.Get())) {
        FolderEntryKind kind = entry->d_type == DT_REG   ? FolderEntryKind::File
                               : entry->d_type == DT_DIR ? FolderEntryKind::Directory
                                                         : FolderEntryKind::Other;
        // File systems that do not report the type, and symbolic links, are asked what they name.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            // stat follows links, so a link is judged by what it leads to. A link that leads
            // nowhere fails stat and counts as Other.
            const bool known = ::stat((prefix + entry->d_name).c_str(), &info) == 0;
            kind = known && S_ISREG(info.st_mode)   ? FolderEntryKind::File
                   : known && S_ISDIR(info.st_mode) ? FolderEntryKind::Directory
                                                    : FolderEntryKind::Other;
        }
        visit(widePrefix + FromUtf8(entry->d_name), kind);
    }
    return true;
}
