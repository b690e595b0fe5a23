// The core and the portable part of the platform layer include nothing of
// any operating system: only standard C++ headers and their own. Everything
// else belongs in a backend under platform/<name>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CoreIncludes, AreStandardOrTheCollectorsOwn) {
  const fs::path Collector = fs::path(HARVELLE_SOURCE_DIR) / "collector";
  int Files = 0;
  for (const fs::path& Folder : {Collector, Collector / "platform"}) {
    for (const auto& Entry : fs::directory_iterator(Folder)) {
      const fs::path& File = Entry.path();
      if (File.extension() != ".h" && File.extension() != ".cpp") continue;
      ++Files;
      std::ifstream In(File);
      for (std::string Line; std::getline(In, Line);) {
        // #include <name> or #include "name", at the start of the line.
        const std::size_t Hash = Line.find_first_not_of(" \t");
        if (Hash == std::string::npos || Line.compare(Hash, 8, "#include") != 0)
          continue;
        const std::size_t Open = Line.find_first_of("<\"", Hash + 8);
        ASSERT_NE(Open, std::string::npos) << Line;
        const std::size_t Close = Line.find_first_of(">\"", Open + 1);
        ASSERT_NE(Close, std::string::npos) << Line;
        const std::string Name = Line.substr(Open + 1, Close - Open - 1);
        if (Line[Open] == '<') {
          // Standard C++ headers have neither a folder nor a ".h".
          EXPECT_EQ(Name.find_first_of("./"), std::string::npos)
              << File.filename() << ": " << Line;
        } else {
          const bool Own =
              fs::exists(Collector / Name) && Name.rfind("platform/", 0) != 0;
          const bool Platform =
              Name == "platform/platform.h" || Name == "platform/vcl.h";
          EXPECT_TRUE(Own || Platform || Name == "zenkode/zenkode.h")
              << File.filename() << ": " << Line;
        }
      }
    }
  }
  EXPECT_GT(Files, 8);
}

}  // namespace
