// A test's own empty folder, made fresh before each test and removed after
// it, so that a test sees only the files it made.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_paths.h"

namespace intro::testing {

class ScratchFolderTest : public ::testing::Test {
protected:
    explicit ScratchFolderTest(const std::string& name) : scratch(temp_path(name)) {}
    void SetUp() override {
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    const std::string scratch;
};

}  // namespace intro::testing
