#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Typed values of the key-value lists (KeyValueData). A value's kind decides its class and
// its payload in the serialized form:
//   1 boolean (one byte, 1 or 0; any non-zero byte reads as true), 2 array of booleans,
//   5 signed 32-bit integer (4 bytes), 6 array of integers, 7 text (its bytes and a zero byte),
//   8 array of texts, 9 GUID (the 31+7 GUID form of ReaderHelper), 10 array of GUIDs;
//   every other kind is held as raw bytes. Arrays carry no count: their payload runs to the
//   payload end that the pair's length gives.
//
// The Get and Set of a value's own kind copy the value out or in; those of every other kind
// return geoerr::NotImplemented and change nothing. Read returns 0, geoerr::EndOfData (bytes
// missing, also a text whose zero byte lies past the payload end), geoerr::CannotReadBuffer (array
// payload that starts past its end) or geoerr::BadKeyValueFormat (raw payload that does not fill
// its declared length). An array payload of no bytes is an empty array, as written for one.
// A value belongs to one user at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"
#include "platform/com/Guid.h"

class CWriterHelper;
class ReaderHelper;

class KeyValueBase {
public:
    explicit KeyValueBase(int32_t kind) noexcept : m_kind(kind) {}
    KeyValueBase(const KeyValueBase&) = delete;
    KeyValueBase& operator=(const KeyValueBase&) = delete;
    virtual ~KeyValueBase() = default;

    // Writes the payload; the first failing write's code.
    virtual int32_t Write(CWriterHelper& writer) const;
    // Reads the payload; payloadEnd is an offset from the reader's Begin.
    virtual int32_t Read(ReaderHelper& reader, uint64_t payloadEnd);
    // Payload length in bytes, or -1 when it cannot be computed.
    virtual int32_t GetSize() const;

    virtual int32_t GetBool(bool& value) const;
    virtual int32_t GetBoolArray(std::vector<bool>& value) const;
    virtual int32_t GetInt(int32_t& value) const;
    virtual int32_t GetIntArray(std::vector<int32_t>& value) const;
    virtual int32_t GetString(Utf8String& value) const;
    virtual int32_t GetStringArray(std::vector<Utf8String>& value) const;
    virtual int32_t GetGuid(GUID& value) const;
    virtual int32_t GetGuidArray(std::vector<GUID>& value) const;

    virtual int32_t SetBool(bool value);
    virtual int32_t SetBoolArray(const std::vector<bool>& value);
    virtual int32_t SetInt(int32_t value);
    virtual int32_t SetIntArray(const std::vector<int32_t>& value);
    virtual int32_t SetString(const Utf8String& value);
    virtual int32_t SetStringArray(const std::vector<Utf8String>& value);
    virtual int32_t SetGuid(const GUID& value);
    virtual int32_t SetGuidArray(const std::vector<GUID>& value);

    // Copies the content of a value of the same kind; a value of another kind changes nothing.
    virtual KeyValueBase& CopyFrom(const KeyValueBase& other);
    // "<null>" for every kind.
    virtual void ToString(Utf8String& text) const;
    virtual bool IsValid() const { return m_kind != 0; }
    virtual int32_t GetKind() const { return m_kind; }

protected:
    int32_t m_kind;
};

// A new value object of the kind (raw bytes for kinds without a class of their own).
std::unique_ptr<KeyValueBase> MakeKeyValue(int32_t kind);

class KeyValueBool final : public KeyValueBase {
public:
    KeyValueBool() noexcept : KeyValueBase(1) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override { return 1; }
    int32_t GetBool(bool& value) const override;
    int32_t SetBool(bool value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    bool m_value = false;
};

class KeyValueBoolArray final : public KeyValueBase {
public:
    KeyValueBoolArray() noexcept : KeyValueBase(2) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetBoolArray(std::vector<bool>& value) const override;
    int32_t SetBoolArray(const std::vector<bool>& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    std::vector<bool> m_values;
};

class KeyValueInt final : public KeyValueBase {
public:
    KeyValueInt() noexcept : KeyValueBase(5) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override { return 4; }
    int32_t GetInt(int32_t& value) const override;
    int32_t SetInt(int32_t value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    int32_t m_value = 0;
};

class KeyValueIntArray final : public KeyValueBase {
public:
    KeyValueIntArray() noexcept : KeyValueBase(6) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetIntArray(std::vector<int32_t>& value) const override;
    int32_t SetIntArray(const std::vector<int32_t>& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    std::vector<int32_t> m_values;
};

class KeyValueString final : public KeyValueBase {
public:
    KeyValueString() noexcept : KeyValueBase(7) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetString(Utf8String& value) const override;
    int32_t SetString(const Utf8String& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    Utf8String m_value;
};

class KeyValueStringArray final : public KeyValueBase {
public:
    KeyValueStringArray() noexcept : KeyValueBase(8) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetStringArray(std::vector<Utf8String>& value) const override;
    int32_t SetStringArray(const std::vector<Utf8String>& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    std::vector<Utf8String> m_values;
};

class KeyValueGuid final : public KeyValueBase {
public:
    KeyValueGuid() noexcept : KeyValueBase(9) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetGuid(GUID& value) const override;
    int32_t SetGuid(const GUID& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    GUID m_value{};
};

class KeyValueGuidArray final : public KeyValueBase {
public:
    KeyValueGuidArray() noexcept : KeyValueBase(10) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    int32_t GetGuidArray(std::vector<GUID>& value) const override;
    int32_t SetGuidArray(const std::vector<GUID>& value) override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;

private:
    std::vector<GUID> m_values;
};

// The bytes of a kind without a class of its own, kept as they are.
class KeyValueRaw final : public KeyValueBase {
public:
    explicit KeyValueRaw(int32_t kind) noexcept : KeyValueBase(kind) {}
    int32_t Write(CWriterHelper& writer) const override;
    int32_t Read(ReaderHelper& reader, uint64_t payloadEnd) override;
    int32_t GetSize() const override;
    KeyValueBase& CopyFrom(const KeyValueBase& other) override;
    const std::vector<uint8_t>& Bytes() const noexcept { return m_bytes; }
    void SetBytes(std::vector<uint8_t> bytes) { m_bytes = std::move(bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
