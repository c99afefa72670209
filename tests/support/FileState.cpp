/*
 * Takes a snapshot of a file's content and stat data for comparing two moments, and prints one for
 * GoogleTest's failure messages.
 */
#include "FileState.h"

#include <QFile>

#include <sys/stat.h>

namespace vantle::test {

FileState fileState(const QString& path)
{
    FileState state;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        state.inode = info.st_ino;
        // Seconds and nanoseconds are joined, so rewrites within one second can still differ.
        state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return state;
}

void PrintTo(const FileState& state, std::ostream* out)
{
    *out << state.bytes.size() << " bytes, inode " << state.inode << ", modified at " << state.modifiedNs << " ns";
}

} // namespace vantle::test
