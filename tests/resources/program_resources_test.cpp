// Explorer's view of the two programs: the version information through the
// ANSI calls (so under code page 936 the Chinese texts arrive as GBK) and the
// icon group with every size the build drew.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Ties the environment variable that holds a built program's path to the file name its version
// information must report.
struct Program {
  const char* environmentName;
  const char* fileName;
};

const Program kPrograms[] = {{"CHENGLAN_PROGRAM", "chenglan-dedup.exe"},
                             {"CHENGLAN_CLI", "chenglan-dedup-cli.exe"}};

// Gives an empty path when the variable is unset.
std::string ProgramPath(const Program& program) {
  const char* path = std::getenv(program.environmentName);
  return path != nullptr ? path : "";
}

class VersionInfo {
 public:
  // A size of 0 or a failed read leaves data_ empty, which Loaded then reports.
  explicit VersionInfo(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool Loaded() const { return !data_.empty(); }

  // The bytes VerQueryValueA gives for `block`, or nullopt-like empty + false.
  bool Query(const std::string& block, const void*& value, UINT& length) {
    void* found = nullptr;
    length = 0;
    // On failure, value is left as it was and length stays 0.
    if (!VerQueryValueA(data_.data(), block.c_str(), &found, &length)) return false;
    value = found;
    return true;
  }
  std::string Text(const std::string& table, const std::string& name) {
    const void* value = nullptr;
    UINT length = 0;
    // An absent value yields "<missing>", which none of the expected texts equals.
    if (!Query("\\StringFileInfo\\" + table + "\\" + name, value, length)) return "<missing>";
    // The text ends at its first zero byte; length is not used.
    return static_cast<const char*>(value);
  }

 private:
  std::vector<char> data_;
};

TEST(ProgramResourcesTest, VersionInformationNamesTheProductInChineseAndEnglish) {
  std::vector<std::string> descriptions;
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    const std::string path = ProgramPath(program);
    ASSERT_FALSE(path.empty()) << program.environmentName << " is not set";
    VersionInfo info(path);
    ASSERT_TRUE(info.Loaded()) << "no version information in " << path;

    const void* value = nullptr;
    UINT length = 0;
    // "\\" is the root block: the fixed part of the version resource.
    ASSERT_TRUE(info.Query("\\", value, length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // The signature every VS_FIXEDFILEINFO must carry.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The languages the string tables are in, Simplified Chinese first.
    ASSERT_TRUE(info.Query("\\VarFileInfo\\Translation", value, length));
    // Two (language, code page) pairs of two WORDs each: 8 bytes.
    ASSERT_EQ(length, 2 * 2 * sizeof(WORD));
    const auto* pairs = static_cast<const WORD*>(value);
    EXPECT_EQ(pairs[0], 0x0804);
    // 1200 is the UTF-16 code page, 0x04b0, which together with 0x0804 spells the table name
    // "080404b0".
    EXPECT_EQ(pairs[1], 1200);
    EXPECT_EQ(pairs[2], 0x0409);
    EXPECT_EQ(pairs[3], 1200);

    // The source's literals are GBK in this build, as the ANSI calls answer here.
    EXPECT_EQ(info.Text("080404b0", "ProductName"), "澄岚去重");
    EXPECT_EQ(info.Text("040904b0", "ProductName"), "Chenglan Dedup");
    for (const char* table : {"080404b0", "040904b0"}) {
      SCOPED_TRACE(table);
      EXPECT_EQ(info.Text(table, "FileVersion"), "1.0");
      EXPECT_EQ(info.Text(table, "ProductVersion"), "1.0");
      EXPECT_EQ(info.Text(table, "OriginalFilename"), program.fileName);
      const std::string description = info.Text(table, "FileDescription");
      EXPECT_NE(description, "<missing>");
      // descriptions fill in the order: first program Chinese, first program English, second
      // program Chinese, second program English.
      descriptions.push_back(description);
    }
    EXPECT_NE(info.Text("080404b0", "FileDescription").find("重复行"), std::string::npos);
  }
  // Each program describes itself, not the other.
  ASSERT_EQ(descriptions.size(), 4u);
  // Indices 0 and 2 are the two Chinese texts; 1 and 3 are the English ones.
  EXPECT_NE(descriptions[0], descriptions[2]);
  EXPECT_NE(descriptions[1], descriptions[3]);
}

#pragma pack(push, 2)
// Packed to 2 so the structs match the resource's layout: a 6-byte header and 14-byte entries.
// Under default alignment an entry pads to 16 bytes and entries[i] would drift.
struct IconGroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
struct IconGroupEntry {
  BYTE width;  // 0 for 256
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(ProgramResourcesTest, EachProgramCarriesTheIconInEverySize) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    const std::string path = ProgramPath(program);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << "cannot load " << path;

    // Explorer shows the group with the lowest number: ours is 1.
    HRSRC groupResource =
        FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(groupResource, nullptr);
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, groupResource)));
    ASSERT_NE(group, nullptr);
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group);
    // Type 1 marks an icon group, as opposed to a cursor group.
    EXPECT_EQ(header->type, 1);
    std::vector<int> sizes;
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group + sizeof(IconGroupHeader));
    for (WORD i = 0; i < header->count; ++i) {
      const int size = entries[i].width == 0 ? 256 : entries[i].width;
      sizes.push_back(size);
      // Each image of the group is there, whole, and makes an icon.
      HRSRC image =
          FindResourceA(module, MAKEINTRESOURCEA(entries[i].id), MAKEINTRESOURCEA(3));  // RT_ICON
      ASSERT_NE(image, nullptr) << "size " << size;
      // The stored image must be exactly the size its group entry states.
      EXPECT_EQ(SizeofResource(module, image), entries[i].bytes);
      // Only images up to 48 pixels are turned into icons; larger ones are checked for presence
      // and size alone.
      if (size <= 48) {
        auto* bits = static_cast<BYTE*>(LockResource(LoadResource(module, image)));
        HICON icon =
            CreateIconFromResourceEx(bits, entries[i].bytes, TRUE, 0x00030000, size, size, 0);
        EXPECT_NE(icon, nullptr) << "size " << size;
        if (icon != nullptr) DestroyIcon(icon);
      }
    }
    // Compared in the order the group lists them, so the order matters as well as the set.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    FreeLibrary(module);
  }
}

}  // namespace
