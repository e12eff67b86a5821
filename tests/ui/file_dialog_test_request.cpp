// FileDialog against a fake backend: the portable request each operation
// builds, alike from the positional and the options forms, and how the answer
// becomes the result.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_dialog_backend.h"
#include "file_dialog.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using testing::FakeDialogBackend;
using Paths = std::vector<std::string>;

// Compares the portable requests member by member. The ASSERT on the filter sizes returns from
// this helper before the loop can index past the shorter vector.
void ExpectSameRequest(const FileRequest& a, const FileRequest& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.preview, b.preview);
  EXPECT_EQ(a.title, b.title);
  ASSERT_EQ(a.filter.size(), b.filter.size());
  for (std::size_t i = 0; i < a.filter.size(); ++i) {
    EXPECT_EQ(a.filter[i].name, b.filter[i].name);
    EXPECT_EQ(a.filter[i].pattern, b.filter[i].pattern);
  }
  EXPECT_EQ(a.initialDir, b.initialDir);
  EXPECT_EQ(a.fileName, b.fileName);
  EXPECT_EQ(a.defaultExt, b.defaultExt);
  EXPECT_EQ(a.options.createPrompt, b.options.createPrompt);
  EXPECT_EQ(a.options.fileMustExist, b.options.fileMustExist);
  EXPECT_EQ(a.options.pathMustExist, b.options.pathMustExist);
  EXPECT_EQ(a.options.noChangeDir, b.options.noChangeDir);
  EXPECT_EQ(a.options.overwritePrompt, b.options.overwritePrompt);
  EXPECT_EQ(a.maxAnswerBytes, b.maxAnswerBytes);
}

TEST(FileRequests, OpenFileNamesEveryOptionAndCutsItsTexts) {
  FakeDialogBackend backend;
  const FileDialog dialog(backend);
  // The four booleans are createPrompt, fileMustExist, pathMustExist and noChangeDir, as the
  // options form below must give the same request. The title is cut at its embedded NUL, the
  // 300-byte name at kMaxPathBytes, and "All" is a filter name with no pattern after it.
  dialog.OpenFile(true, "标题\0tail"s, std::string(300, 'n'), "Text|*.txt|All"s, "D:\\起点"s,
                  "txt"s, true, false, true, false);
  // This form gives the title without "\0tail" and leaves fileMustExist and noChangeDir out, so
  // equal requests show that the positional form cut the title and that left out equals false.
  dialog.OpenFile({.preview = true,
                   .title = "标题",
                   .fileName = std::string(300, 'n'),
                   .filter = "Text|*.txt|All",
                   .initialDir = "D:\\起点",
                   .defaultExt = "txt",
                   .createPrompt = true,
                   .pathMustExist = true});
  ASSERT_EQ(backend.fileRequests.size(), 2u);
  const FileRequest& asked = backend.fileRequests[0];
  EXPECT_EQ(asked.kind, FileDialogKind::kOpen);
  EXPECT_TRUE(asked.preview);
  EXPECT_EQ(asked.title, "标题") << "cut at its NUL";
  EXPECT_EQ(asked.fileName, std::string(kMaxPathBytes, 'n'));
  ASSERT_EQ(asked.filter.size(), 2u);
  EXPECT_EQ(asked.filter[1].name, "All");
  EXPECT_EQ(asked.filter[1].pattern, std::nullopt);
  EXPECT_TRUE(asked.options.createPrompt);
  EXPECT_FALSE(asked.options.fileMustExist);
  EXPECT_TRUE(asked.options.pathMustExist);
  EXPECT_FALSE(asked.options.overwritePrompt);
  // A single-file answer is limited to kMaxPathBytes, the same limit the file name was cut to.
  EXPECT_EQ(asked.maxAnswerBytes, kMaxPathBytes);
  ExpectSameRequest(backend.fileRequests[1], asked);
}

TEST(FileRequests, SaveFileAsksToOverwriteAndNeverForAFileThatMustExist) {
  FakeDialogBackend backend;
  const FileDialog dialog(backend);
  // The positional booleans are overwritePrompt, pathMustExist and noChangeDir. SaveFile has no
  // createPrompt or fileMustExist parameter, and the request keeps both false.
  dialog.SaveFile({}, {}, "名字.txt"s, {}, {}, "txt"s, true, true, true);
  dialog.SaveFile({.fileName = "名字.txt",
                   .defaultExt = "txt",
                   .overwritePrompt = true,
                   .pathMustExist = true,
                   .noChangeDir = true});
  ASSERT_EQ(backend.fileRequests.size(), 2u);
  const FileRequest& asked = backend.fileRequests[0];
  EXPECT_EQ(asked.kind, FileDialogKind::kSave);
  EXPECT_TRUE(asked.options.overwritePrompt);
  EXPECT_FALSE(asked.options.createPrompt);
  EXPECT_FALSE(asked.options.fileMustExist);
  ExpectSameRequest(backend.fileRequests[1], asked);
}

// Several files always ask with noChangeDir set, even though the options leave it out. Paths come
// back joined with "\r\n" in the backend's order, even across directories ("/d/c", "/e/a",
// "/d/b").
TEST(FileRequests, OpenFilesKeepsTheDirectoryAndJoinsThePaths) {
  struct Case {
    const char* what;
    std::optional<Paths> answer;
    std::string expected;
  } cases[] = {
      {"cancelled", std::nullopt, ""},
      {"one", Paths{"/d/a"}, "/d/a"},
      {"three in the user's order", Paths{"/d/c", "/e/a", "/d/b"}, "/d/c\r\n/e/a\r\n/d/b"},
  };
  for (const auto& c : cases) {
    FakeDialogBackend backend;
    backend.files = c.answer;
    EXPECT_EQ(FileDialog(backend).OpenFiles({.title = "几个"}), c.expected) << c.what;
    ASSERT_EQ(backend.fileRequests.size(), 1u);
    EXPECT_EQ(backend.fileRequests[0].kind, FileDialogKind::kOpenSeveral);
    EXPECT_TRUE(backend.fileRequests[0].options.noChangeDir);
    EXPECT_EQ(backend.fileRequests[0].maxAnswerBytes, kMaxSelectionBytes);
  }
}

// A cancel (nullopt) and an empty list both give ""; when the backend offers two paths, only the
// first is the result.
TEST(FileRequests, OneFileIsTheFirstPathOrNothing) {
  struct Case {
    std::optional<Paths> answer;
    std::string expected;
  } cases[] = {{std::nullopt, ""}, {Paths{}, ""}, {Paths{"/d/a", "/d/b"}, "/d/a"}};
  for (const auto& c : cases) {
    FakeDialogBackend backend;
    backend.files = c.answer;
    EXPECT_EQ(FileDialog(backend).OpenFile(), c.expected);
    // A fresh FileDialog on the same backend, so SaveFile sees the same answer as OpenFile.
    EXPECT_EQ(FileDialog(backend).SaveFile(), c.expected);
  }
}

TEST(FontRequests, BothFormsAskAlikeAndACancelGivesTheDefaults) {
  FakeDialogBackend backend;
  const FileDialog dialog(backend);
  // The positional booleans are bold, italic, strikeOut and underline. With backend.font not set
  // the call counts as cancelled and returns the defaults, not the values it asked with.
  const FontChoice cancelled =
      dialog.PickFont(std::string(40, 'f'), 12, 0x123456, true, false, true, false);
  dialog.PickFont(PickFontOptions{.faceName = std::string(40, 'f'),
                                  .pointSize = 12,
                                  .color = 0x123456,
                                  .bold = true,
                                  .strikeOut = true});
  EXPECT_EQ(cancelled.faceName, "宋体");
  EXPECT_EQ(cancelled.pointSize, 9);
  EXPECT_FALSE(cancelled.bold);
  ASSERT_EQ(backend.fontRequests.size(), 2u);
  for (const FontRequest& asked : backend.fontRequests) {
    // The 40-byte face name is cut to kMaxFaceNameBytes, and every request carries the fixed range
    // of 8 to 72 points.
    EXPECT_EQ(asked.faceName, std::string(kMaxFaceNameBytes, 'f'));
    EXPECT_EQ(asked.pointSize, 12);
    EXPECT_EQ(asked.color, 0x123456);
    EXPECT_TRUE(asked.bold);
    EXPECT_FALSE(asked.italic);
    EXPECT_TRUE(asked.strikeOut);
    EXPECT_FALSE(asked.underline);
    EXPECT_EQ(asked.smallestPointSize, 8);
    EXPECT_EQ(asked.largestPointSize, 72);
  }

  // A font the backend chooses comes back as given.
  backend.font = FontChoice{.bold = true, .pointSize = 14, .faceName = "黑体"};
  const FontChoice chosen = dialog.PickFont();
  EXPECT_EQ(chosen.faceName, "黑体");
  EXPECT_EQ(chosen.pointSize, 14);
  EXPECT_TRUE(chosen.bold);
}

}  // namespace
}  // namespace chenglan
