#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

// A disk that fills up, for this process only and without mount rights: the
// kernel's limit on the size of the files it writes. A write past the limit
// fails (or stops short) as on a full disk; the rest of the machine's disk is
// untouched. The limit goes with the object.
class FileSizeLimit {
public:
    // Files may grow to `bytes`: 0 takes no new byte at all.
    explicit FileSizeLimit(qint64 bytes)
    {
        // Past the limit the kernel sends SIGXFSZ, which would end the test.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};
