#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Section container files: a header at the start of a map data file (the frame) lists the
// file's sections by numeric id with their byte ranges. Version 4 has a 128-byte header of
// 32-bit offsets and at most 10 sections; version 6 a 512-byte header with LEB128 offsets,
// per-section alignment and at most 24 sections. Versions 5, 31 and 32 are known and refused.
//
// FileFrame is the handle; the version's work is done by FileFrame_Impl_V4_CP or
// FileFrame_Impl_V6_CP. All bytes go through the FileCache (borrowed; it must outlive the
// frame). Results are 0 or a negative map data access code. A frame has no lock of its own:
// one user at a time.
//
// Offsets read from a file are checked before use: section starts must be ordered, lie
// behind the header and inside the file, and fit in 31 bits; in version 6 a section's padding
// must stay inside the section and its alignment exponent must not exceed 24, while the
// terminator's alignment and padding are read as 0 unchecked (geoerr::BadFileFrame otherwise;
// geoerr::FileTruncated when the file is shorter than its frame says).

#include "common/text/WideString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class FileCache;

class FileFrame_Impl {
public:
    FileFrame_Impl(int32_t version, FileCache* cache);
    virtual ~FileFrame_Impl();
    FileFrame_Impl(const FileFrame_Impl&) = delete;
    FileFrame_Impl& operator=(const FileFrame_Impl&) = delete;

    virtual std::byte* GetFrameBeginPointer() const { return m_pFrameBegin; }
    virtual int32_t GetFrameBegin() const { return m_nFrameBegin; }
    virtual std::byte* GetFrameEndPointer() const { return m_pFrameEnd; }
    virtual int32_t GetFrameEnd() const { return m_nFrameEnd; }
    virtual int32_t GetFileId() const { return m_nFileId; }
    virtual int32_t GetFrameSize() const { return m_nFrameEnd - m_nFrameBegin; }
    virtual int32_t Open(const WideString& path, bool readOnly);
    virtual int32_t Create(const WideString& path, int32_t size, bool readOnly);
    virtual int32_t OpenMemory() { return geoerr::NotImplemented; }
    virtual int32_t Close();
    virtual int32_t Fit();
    virtual int32_t ReadFrame(int32_t /*begin*/, int32_t /*end*/) { return 0; }
    virtual int32_t InitFrame(int32_t /*begin*/, int32_t /*end*/) { return geoerr::CannotModify; }
    virtual int32_t InitFrameInMemory(std::byte* /*begin*/, std::byte* /*end*/) {
        return geoerr::CannotModify;
    }
    virtual int32_t WriteFrame() { return geoerr::CannotModify; }
    virtual std::byte* GetSectionPointer(int32_t /*id*/) const { return nullptr; }
    virtual int32_t GetSectionOffset(int32_t /*id*/) const { return -1; }
    virtual std::byte* GetSectionEndPointer(int32_t /*id*/) const { return nullptr; }
    virtual int32_t GetSectionEnd(int32_t /*id*/) const { return -1; }
    virtual int32_t CreateSection(int32_t /*id*/, int32_t /*size*/, uint8_t /*alignment*/) {
        return geoerr::CannotModify;
    }
    virtual int32_t ResizeSection(int32_t /*id*/, int32_t /*size*/) { return geoerr::CannotModify; }
    virtual int32_t DeleteSection(int32_t /*id*/) { return geoerr::CannotModify; }

    int32_t GetVersion() const { return m_nVersion; }
    int32_t GetSectionCount() const { return m_nSectionCount; }
    // The end of the used area (the terminator entry's start).
    virtual int32_t GetUsedEnd() const = 0;
    // The end of the header as the file gives it; sections start at or after it.
    int32_t GetHeaderEnd() const { return m_nHeaderEnd; }

protected:
    // Moves or fills bytes of the frame, in the file or in memory.
    int32_t MoveFrameBytes(int32_t from, int32_t to, int32_t length);
    int32_t FillFrameBytes(int32_t offset, int32_t length, uint8_t value);
    // Locks [offset, offset + length) of the frame: the address, or null.
    std::byte* LockFrameBytes(int32_t offset, int32_t length, int32_t& bufferSlot);
    void UnlockFrameBytes(int32_t bufferSlot);

    int32_t m_nVersion;
    WideString m_path;
    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
    bool m_bReadOnly = true;
    int32_t m_nFrameBegin = 0;
    int32_t m_nFrameEnd = 0;
    std::byte* m_pFrameBegin = nullptr; // a frame held in memory; null for files
    std::byte* m_pFrameEnd = nullptr;
    int32_t m_nHeaderBegin = 0;
    int32_t m_nHeaderEnd = 0;
    int32_t m_nAuxOffset = 0;
    int32_t m_nSection1Start = 0;
    int32_t m_nSectionCount = 0;
};

class FileFrame_Impl_V4_CP : public FileFrame_Impl {
public:
    static constexpr int32_t kHeaderSize = 128;
    static constexpr int32_t kMaxSections = 10;

    explicit FileFrame_Impl_V4_CP(FileCache* cache);
    ~FileFrame_Impl_V4_CP() override;

    int32_t ReadFrame(int32_t begin, int32_t end) override;
    int32_t InitFrame(int32_t begin, int32_t end) override;
    int32_t InitFrameInMemory(std::byte* begin, std::byte* end) override;
    int32_t WriteFrame() override;
    std::byte* GetSectionPointer(int32_t id) const override;
    int32_t GetSectionOffset(int32_t id) const override;
    std::byte* GetSectionEndPointer(int32_t id) const override;
    int32_t GetSectionEnd(int32_t id) const override;
    int32_t CreateSection(int32_t id, int32_t size, uint8_t alignment) override;
    int32_t ResizeSection(int32_t id, int32_t size) override;
    int32_t DeleteSection(int32_t id) override;
    int32_t GetUsedEnd() const override { return m_sections[m_nSectionCount].start; }

private:
    struct Entry {
        int32_t id = -1;
        std::byte* address = nullptr;
        int32_t start = 0;
    };
    int32_t Find(int32_t id) const;
    std::byte* AddressOf(int32_t offset) const;

    Entry m_sections[kMaxSections + 1];
};

class FileFrame_Impl_V6_CP : public FileFrame_Impl {
public:
    static constexpr int32_t kHeaderSize = 512;
    static constexpr int32_t kMaxSections = 24;
    static constexpr uint8_t kMaxAlignment = 24;

    explicit FileFrame_Impl_V6_CP(FileCache* cache);
    ~FileFrame_Impl_V6_CP() override;

    int32_t ReadFrame(int32_t begin, int32_t end) override { return ReadSections(begin, end); }
    int32_t ReadSections(int32_t begin, int32_t end);
    int32_t InitFrame(int32_t begin, int32_t end) override;
    int32_t WriteFrame() override;
    int32_t GetSectionOffset(int32_t id) const override;
    int32_t GetSectionEnd(int32_t id) const override;
    int32_t CreateSection(int32_t id, int32_t size, uint8_t alignment) override;
    int32_t ResizeSection(int32_t id, int32_t size) override;
    int32_t DeleteSection(int32_t id) override;
    int32_t GetUsedEnd() const override {
        return static_cast<int32_t>(m_sections[m_nSectionCount].start);
    }

private:
    struct Entry {
        int32_t id = -1;
        int64_t start = 0;
        uint8_t alignment = 0;
        int32_t padding = 0;
    };
    int32_t Find(int32_t id) const;
    // The padding that puts data written at `position` on the alignment.
    int32_t PaddingAt(int64_t position, uint8_t alignment) const;
    // Moves section j's data to start at `newStart` with its new padding, zeroing the padding.
    int32_t PlaceSection(const Entry& old, int32_t dataSize, int64_t newStart, int32_t padding);

    Entry m_sections[kMaxSections + 1];
};

class FileFrame {
public:
    FileFrame(bool readOnly, FileCache* cache);
    ~FileFrame();
    FileFrame(const FileFrame&) = delete;
    FileFrame& operator=(const FileFrame&) = delete;

    // For the next create; geoerr::AlreadyOpen while open.
    int32_t SetVersion(int32_t version);
    // The version of the file at the stored path; -1 when it cannot be opened, 0 when its first
    // bytes name no version (too short to hold one).
    int32_t ReadVersion();
    int32_t OpenImpl(int32_t version, FileCache* cache);
    int32_t CreateImpl(int32_t version, int32_t size);
    int32_t Open(const WideString& path);
    int32_t Create(const WideString& path, int32_t size);
    int32_t Commit();
    int32_t Close();
    bool IsOpen() const { return m_nFrameBegin >= 0; }
    int32_t GetHeaderSize() const { return m_nVersion == 6 ? 512 : 128; }
    int32_t GetVersion() const { return m_nVersion; }

    // The implementation's operations, for callers that hold only the handle (null or -1
    // results while closed).
    FileFrame_Impl* GetImpl() const { return m_pImpl.get(); }
    int32_t GetFileId() const { return m_pImpl ? m_pImpl->GetFileId() : -1; }
    int32_t GetSectionOffset(int32_t id) const {
        return m_pImpl ? m_pImpl->GetSectionOffset(id) : -1;
    }
    int32_t GetSectionEnd(int32_t id) const { return m_pImpl ? m_pImpl->GetSectionEnd(id) : -1; }
    int32_t CreateSection(int32_t id, int32_t size, uint8_t alignment = 0);
    int32_t ResizeSection(int32_t id, int32_t size);
    int32_t DeleteSection(int32_t id);

private:
    void TakeBounds();
    void Reset();

    WideString m_path;
    bool m_bReadOnly;
    std::byte* m_pFrameBegin = nullptr;
    std::byte* m_pFrameEnd = nullptr;
    int32_t m_nFrameBegin = -1;
    int32_t m_nFrameEnd = 0;
    int32_t m_nVersion = 4;
    FileCache* m_pCache; // borrowed
    std::unique_ptr<FileFrame_Impl> m_pImpl;
};
