// Every test of the program starts and ends without a registered preprocessor, as a search
// thread starts: a test that registers one of its own (often on its stack) would otherwise
// leave the next test preprocessing through an object that is gone, and a test that relies on
// an earlier test's registration would pass or fail by the order the tests run in.

#include "kernel/locating/index/Preprocessor.h"

#include <gtest/gtest.h>

namespace {

class ResetRegisteredPreprocessor : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& /*info*/) override {
        CPreprocessor::SetInstance(nullptr);
    }
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override {
        CPreprocessor::SetInstance(nullptr);
    }
};

class ResetRegisteredPreprocessorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ResetRegisteredPreprocessor);
    }
};

const ::testing::Environment* const kReset =
    ::testing::AddGlobalTestEnvironment(new ResetRegisteredPreprocessorEnvironment);

} // namespace
