#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <ostream>

namespace vantle::test {

// A file as it is now: its bytes, inode and modification time. A rewrite with equal bytes changes the inode
// or the time, so two equal states mean the file was not written in between. A missing file has no bytes and
// inode 0.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const QString& path);

void PrintTo(const FileState& state, std::ostream* out);

} // namespace vantle::test
