// The interface pipeline is deterministic: making a set again from the same sources
// gives the installed bytes exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "assets/installed_data.h"
#include "cvutil/cvu_file.h"
#include "support/run_game.h"

namespace cvtest {
namespace {

TEST(InterfacePipeline, RemadeSetsEqualTheInstalledBytes) {
    const std::string tool = std::string(CV_BASE_DIR) + "/../bin/assetgen";
    ASSERT_TRUE(std::filesystem::exists(tool));
    const std::string tmp = TempDir("assets_pipeline");
    for (const char* set : {"font", "generic", "splash", "crests", "menu"}) {
        SCOPED_TRACE(set);
        const std::string out = tmp + set;
        const std::string cmd =
            tool + " set " + set + " " + CV_SOURCE_DIR + "/data/ui " + out + " " + out + ".frames";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        cv::FileSet installed;
        ASSERT_GT(installed.AddFiles(BaseDir() + "gfx/", std::string(set) + ".cva"), 0);
        int compared = 0;
        for (cv::FileEntry* e = installed.First(); e; e = installed.Next()) {
            auto remade = cv::ReadWholeFile(out + "/" + e->name);
            ASSERT_TRUE(remade.has_value()) << e->name << " is no longer made";
            remade->pop_back();  // the spare terminator byte
            EXPECT_TRUE(
                std::equal(remade->begin(), remade->end(), e->Bytes().begin(), e->Bytes().end()))
                << e->name << " differs";
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<int>(cv::ListMatchingFiles(out + "/", "*.bmp").size()));
        // Packing the same pictures again gives the same archive, byte for byte.
        const std::string packer = std::string(CV_BASE_DIR) + "/../bin/cva";
        const std::string pack = packer + " pack " + out + ".cva " + out + " >/dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        EXPECT_EQ(cv::ReadWholeFile(out + ".cva"),
                  cv::ReadWholeFile(BaseDir() + "gfx/" + set + ".cva"));
    }
}

}  // namespace
}  // namespace cvtest
