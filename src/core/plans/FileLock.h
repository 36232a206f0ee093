#pragma once
// An advisory lock (flock) on a lock file, held for the holder's lifetime: running copies of
// the program take it exclusively to write a set of files and shared to read them, so that
// no reader sees a half-replaced set and no two writers interleave.

#include <filesystem>

namespace sonavell {

class FileLock {
public:
    enum class Mode { shared, exclusive };
    // What a missing lock file means: made now, or no lock for a reader that writes nothing.
    enum class IfMissing { create, goUnlocked };
    // Whether to wait while another holds it, or give up at once (error() is EWOULDBLOCK).
    enum class Wait { block, tryOnce };

    // Waits for the lock on `lockFile`. A link, a folder or anything else than a plain file
    // at that name is never followed or created through: the lock is then not held, and the
    // caller goes on without it.
    FileLock(const std::filesystem::path& lockFile, Mode mode, IfMissing ifMissing = IfMissing::create,
             Wait wait = Wait::block);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // The errno of the failed open or lock when not held, else 0.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace sonavell
