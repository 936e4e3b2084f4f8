#pragma once
// A string pool of plain names in section 3 of a small file, open and accessed for the reader
// tests; the names' offsets come from the fixture writer.

#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class NamePoolFixture : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    ~NamePoolFixture() override {
        if (m_pool) {
            m_pool->Unaccess();
            m_pool->Close();
        }
    }
    // Writes the names added so far and opens the pool on them.
    void OpenPool() {
        const WideString path = Wide(m_tree / "names.lv1");
        ASSERT_TRUE(WriteSectionFile(*m_cache, path, {{3, m_names.Bytes()}}));
        m_frame = std::make_unique<FileFrame>(true, m_cache.get());
        ASSERT_EQ(m_frame->Open(path), 0);
        m_pool = std::make_unique<StringPool>(m_cache.get(), 0);
        ASSERT_EQ(m_pool->AssignSection(readerkind::StringPool0, m_frame->GetFileId(),
                                        m_frame->GetSectionOffset(3), m_frame->GetSectionEnd(3)),
                  0);
        ASSERT_EQ(m_pool->Finalize(), 0);
        ASSERT_EQ(m_pool->Access(), 0);
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<StringPool> m_pool;
    fixtures::StringPoolBytes m_names;
};

inline std::string Str(const Utf8String& text) {
    return text.CStr();
}
