// tables.h is generated: it must be what generate.py makes of its sources
// today, and the generator must refuse sources that break the tables' facts.
// The same holds for the command's mappings.h and command_mappings.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kTables = fs::path(ZENKODE_SOURCE_DIR) / "zenkode" / "tables";
const fs::path kMappings = fs::path(ZENKODE_SOURCE_DIR) / "tools" / "zenkode" /
                           "convert" / "mappings.h";

int run_generator(const fs::path& script, const std::string& arguments) {
  const std::string command =
      "python3 \"" + script.string() + "\" " + arguments;
  return std::system(command.c_str());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch copy of the generator and its data, removed afterwards.
class ScratchTables : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("zenkode_tables_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name :
         {"generate.py", "exceptions.txt", "tables.h", "command_mappings.py"}) {
      fs::copy_file(kTables / name, dir_ / name);
    }
    fs::copy_file(kMappings, dir_ / "mappings.h");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST(TablesRegen, HeaderIsUpToDate) {
  EXPECT_EQ(run_generator(kTables / "generate.py", "--check"), 0)
      << "zenkode/tables/tables.h differs from what generate.py makes of its "
         "sources";
}

TEST(TablesRegen, CommandMappingsAreUpToDate) {
  EXPECT_EQ(run_generator(kTables / "command_mappings.py", "--check"), 0)
      << "tools/zenkode/convert/mappings.h differs from what "
         "command_mappings.py makes of its sources";
}

TEST_F(ScratchTables, CheckRejectsAnEditedHeader) {
  std::string header = read_file(dir_ / "tables.h");
  const std::size_t at = header.find("0x4E9C");
  ASSERT_NE(at, std::string::npos);
  header.replace(at, 6, "0x4E9D");
  write_file(dir_ / "tables.h", header);
  EXPECT_NE(run_generator(dir_ / "generate.py", "--check"), 0);
}

TEST_F(ScratchTables, CheckRejectsEditedCommandMappings) {
  // The pair that 0x82F5 reads, with its second code point changed.
  const fs::path mappings = dir_ / "mappings.h";
  std::string header = read_file(mappings);
  const std::size_t at = header.find("0x304B, 0x309A");
  ASSERT_NE(at, std::string::npos);
  header.replace(at, 14, "0x304B, 0x3099");
  write_file(mappings, header);
  EXPECT_NE(run_generator(dir_ / "command_mappings.py",
                          "--check --output \"" + mappings.string() + "\""),
            0);
}

TEST_F(ScratchTables, GeneratorRefusesAnUnresolvedTie) {
  // Without its line, nothing says whether U+2225 writes as 0x8161 or 0x81D2.
  std::string exceptions = read_file(dir_ / "exceptions.txt");
  const std::size_t at = exceptions.find("U+2225 0x8161");
  ASSERT_NE(at, std::string::npos);
  exceptions.erase(at, exceptions.find('\n', at) + 1 - at);
  write_file(dir_ / "exceptions.txt", exceptions);
  const fs::path output = dir_ / "out.h";
  EXPECT_NE(run_generator(dir_ / "generate.py",
                          "--output \"" + output.string() + "\""),
            0);
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
