// The core and the portable part of the platform layer include nothing of
// any operating system: only standard C++ headers and their own. Everything
// else belongs in a backend under platform/<name>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CoreIncludes, AreStandardOrTheCollectorsOwn) {
  const fs::path Collector = fs::path(HARVELLE_SOURCE_DIR) / "collector";
  const std::regex Include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  int Files = 0;
  for (const fs::path& Folder : {Collector, Collector / "platform"}) {
    for (const auto& Entry : fs::directory_iterator(Folder)) {
      const fs::path& File = Entry.path();
      if (File.extension() != ".h" && File.extension() != ".cpp") continue;
      ++Files;
      std::ifstream In(File);
      for (std::string Line; std::getline(In, Line);) {
        std::smatch Match;
        if (!std::regex_search(Line, Match, Include)) continue;
        const std::string Name = Match[2];
        if (Match[1] == "<") {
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
