// A part stream unpacked ahead of its reader on a helper thread, a few blocks at most, so that
// unpacking and scanning a large sheet run side by side. Small parts are read on the caller's
// thread. Failures of the stream are raised to the reader in order, when it reaches them.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace office {

class XlsxPartStream;

class XlsxReadAhead {
public:
    explicit XlsxReadAhead(std::unique_ptr<XlsxPartStream> stream);
    ~XlsxReadAhead();
    XlsxReadAhead(const XlsxReadAhead&) = delete;
    XlsxReadAhead& operator=(const XlsxReadAhead&) = delete;

    // As XlsxPartStream::read.
    std::int64_t read(char* buffer, std::int64_t size);
    const QString& name() const;
    std::int64_t declaredBytes() const;

private:
    void run();

    std::unique_ptr<XlsxPartStream> stream_;
    bool threaded_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> ready_;  // unpacked blocks not yet read
    std::vector<std::vector<char>> spare_;
    bool ended_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<char> current_;
    std::size_t currentAt_ = 0;
    std::thread worker_;
};

}  // namespace office
