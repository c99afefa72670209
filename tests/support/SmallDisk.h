#pragma once

#include <QString>
#include <QtGlobal>

namespace vantle::test {

// A small file system of the test's own (a tmpfs), for tests of a full or read-only disk without touching
// the machine's disks. A test program that uses it enters a private mount namespace before main() runs
// (as root, or as a user in a user namespace of its own where the kernel allows one), so its mounts are
// seen only by itself and the programs it starts, and vanish with it.
//
// Where the machine allows no private mount namespace, available() is false and says why: use
// VANTLE_REQUIRE_SMALL_DISK() at the top of such a test, so it is reported as skipped with that reason
// and never passes silently.
class SmallDisk {
public:
    static bool available(QString* why = nullptr);

    // Mounts a tmpfs of sizeBytes (rounded up to whole pages) at a new folder under the system's temporary
    // folder. Check isMounted().
    explicit SmallDisk(qint64 sizeBytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }
    qint64 freeBytes() const;

    // Fills the disk with a hidden filler file until about bytesLeft (rounded down to whole pages) stay
    // free; 0 leaves it full. Returns false when it could not.
    bool leaveFree(qint64 bytesLeft);
    // Removes the filler: the whole disk is free again for what the test wrote.
    void removeFiller();
    // Remounts the disk read-only (true) or writable (false).
    bool setReadOnly(bool readOnly);

private:
    QString m_path;
    QString m_filler;
    bool m_mounted = false;
};

} // namespace vantle::test

// Skips the calling test, with the reason in its output, when small disks cannot be made here.
#define VANTLE_REQUIRE_SMALL_DISK()                                                                                    \
    do {                                                                                                               \
        QString whyNoSmallDisk;                                                                                        \
        if (!vantle::test::SmallDisk::available(&whyNoSmallDisk))                                                      \
            GTEST_SKIP() << "this test needs a small private file system: " << whyNoSmallDisk.toStdString();           \
    } while (false)
