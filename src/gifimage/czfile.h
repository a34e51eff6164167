// Byte streams of the image library: the abstract CzFile, CzIOFile over a C runtime stream and
// CzMemFile over a growable memory buffer. The decoder reads only through CzFile.
#pragma once

#include <cstddef>
#include <cstdio>

class CzFile {
public:
    CzFile() = default;
    CzFile(const CzFile&) { }
    CzFile& operator=(const CzFile&) { return *this; }
    virtual ~CzFile() = default;

    virtual bool Close() = 0;
    virtual std::size_t Read(void* buffer, std::size_t size, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t size, std::size_t count) = 0;
    virtual bool Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual long Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual long Error() = 0;
    virtual bool PutC(unsigned char c)
    {
        unsigned char b = c;
        return Write(&b, 1, 1) == 1;
    }
    virtual long GetC() = 0;
    virtual char* GetS(char* buffer, int n) = 0;
    virtual long Scanf(const char* format, void* output) = 0;
};

class CzIOFile : public CzFile {
public:
    // A stream handed in is never closed by this object; one it opens itself is.
    explicit CzIOFile(std::FILE* fp = nullptr);
    // A copy shares the stream but never closes it: only the object that opened it does, so the
    // stream is closed once however many copies there are.
    CzIOFile(const CzIOFile& other);
    CzIOFile& operator=(const CzIOFile& other);
    ~CzIOFile() override;

    // Opens a file by its (Windows-style or real) wide path; false when a stream is already held.
    bool Open(const char16_t* path, const char16_t* mode);

    bool Close() override;
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long Size() override;
    bool Flush() override;
    bool Eof() override;
    long Error() override;
    bool PutC(unsigned char c) override;
    long GetC() override;
    char* GetS(char* buffer, int n) override;
    long Scanf(const char* format, void* output) override;

    std::FILE* Stream() const { return m_fp; }

private:
    std::FILE* m_fp;
    bool m_bCloseFile;
};

class CzMemFile : public CzFile {
public:
    // Over a caller's buffer (kept, not owned) or, without one, a buffer of its own made on the
    // first write.
    explicit CzMemFile(unsigned char* buffer = nullptr, long size = 0);
    // A copy shares the buffer but never frees it: only the object that allocated it does, so
    // the buffer is freed once however many copies there are.
    CzMemFile(const CzMemFile& other);
    CzMemFile& operator=(const CzMemFile& other);
    ~CzMemFile() override;

    bool Close() override;
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long Size() override;
    bool Flush() override;
    bool Eof() override;
    long Error() override;
    bool PutC(unsigned char c) override;
    long GetC() override;
    char* GetS(char* buffer, int n) override;
    long Scanf(const char* format, void* output) override;

    unsigned char* GetBuffer() const { return m_pBuffer; }
    long Capacity() const { return m_Edge; }
    bool OwnsBuffer() const { return m_bFreeOnClose; }

protected:
    bool Alloc(std::size_t needed);

    unsigned char* m_pBuffer;
    long m_Size;
    bool m_bFreeOnClose;
    long m_Position;
    long m_Edge;  // capacity
};

// Opens a file by a wide path (backslashes and case-insensitive names resolved as the platform
// layer does) with a wide mode; null on failure.
std::FILE* CzOpenFileW(const char16_t* path, const char16_t* mode);
