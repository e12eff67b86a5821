// OpenFile and SaveFile against a recorder: every member, flag and call, and the
// result rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "dialog_recorder.h"
#include "file_dialog.h"
#include "file_dialog_test_layout.h"

namespace chenglan {
namespace {

using namespace std::string_literals;
using testing::DialogRecorder;
using testing::ExpectedOpenFileName;
using testing::ExpectOpenFileName;
using Calls = std::vector<std::string>;
using Text = std::optional<std::string>;
using Flag = std::optional<bool>;

// 255 bytes, the single-file buffer size that nMaxFile reports.
std::string EmptyFileBuffer() { return std::string(255, '\0'); }

// name must be at most 255 bytes; the result is always exactly 255 bytes, padded with NULs.
std::string FileBufferHolding(const std::string& name) {
  return name + std::string(255 - name.size(), '\0');
}

// OpenFile and SaveFile share their structure; these are the differences.
struct SingleFileOperation {
  const char* name;
  const char* function;
  const char* previewFunction;
  // The text the recorder must find in the file-title member for this operation; nMaxFileTitle
  // stays 0.
  const char* fileTitle;
  // preview, title, fileName, filter, initialDir, defaultExt; booleans left out.
  std::function<std::string(const FileDialog&, Flag, Text, Text, Text, Text, Text)> call;
};

// Each lambda forwards the six leading parameters to its method, so every test below runs against
// both OpenFile and SaveFile.
const SingleFileOperation kOperations[] = {
    {"OpenFile", "GetOpenFileNameA", "GetOpenFileNamePreview", "Open a file",
     [](const FileDialog& d, Flag preview, Text title, Text fileName, Text filter, Text dir,
        Text ext) { return d.OpenFile(preview, title, fileName, filter, dir, ext); }},
    {"SaveFile", "GetSaveFileNameA", "GetSaveFileNamePreviewA", "Save a file",
     [](const FileDialog& d, Flag preview, Text title, Text fileName, Text filter, Text dir,
        Text ext) { return d.SaveFile(preview, title, fileName, filter, dir, ext); }},
};

TEST(OpenFile, TheJobsCall) {
  for (const bool confirmed : {false, true}) {
    DialogRecorder recorder;
    recorder.fileAnswer = {confirmed ? 1 : 0, "D:\\list.txt"};
    const FileDialog dialog(recorder.Backend());
    // What DedupJob passes: title, filter, run directory, createPrompt, fileMustExist.
    const std::string path =
        dialog.OpenFile({}, "打开要去重的文件"s, {}, "*.*"s, "D:\\程序"s, {}, true, true);

    EXPECT_EQ(path, confirmed ? "D:\\list.txt" : "");
    // No message pumping on the single-file path, unlike OpenFiles: the owner is looked up, then
    // lstrcpyA copies the initial name into the buffer, then the dialog opens.
    EXPECT_EQ(recorder.calls, (Calls{"GetActiveWindow", "lstrcpyA", "GetOpenFileNameA"}));
    // No file name is given, so the copy is of an empty text.
    EXPECT_EQ(recorder.copiedTexts, Calls{""});
    ASSERT_EQ(recorder.fileDialogs.size(), 1u);
    // 0x83000 is OFN_EXPLORER (0x80000) plus OFN_CREATEPROMPT (0x2000) and OFN_FILEMUSTEXIST
    // (0x1000), from the two true booleans. "*.*" without a trailing '|' still gets its closing
    // pair of NULs.
    ExpectOpenFileName(recorder.fileDialogs[0],
                       {.function = "GetOpenFileNameA",
                        .filter = "*.*\0\0"s,
                        .file = EmptyFileBuffer(),
                        .fileTitle = "Open a file",
                        .initialDir = "D:\\程序",
                        .title = "打开要去重的文件",
                        .defExt = std::nullopt,
                        .flags = 0x83000},
                       recorder.activeWindow);
    EXPECT_TRUE(recorder.faults.empty());
  }
}

TEST(SingleFileDialogs, EveryMemberWithEveryTextGiven) {
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    DialogRecorder recorder;
    const FileDialog dialog(recorder.Backend());
    // Every '|' becomes a NUL, the leading one included, and the text ends in exactly one pair of
    // NULs whether or not it ended in '|': "*.*|" ends as "*.*\0\0", like "*.*".
    op.call(dialog, false, "标题"s, "名字.txt"s, "|Text|*.txt|All|*.*|"s, "C:\\起点"s, "txt"s);

    EXPECT_EQ(recorder.calls, (Calls{"GetActiveWindow", "lstrcpyA", op.function}));
    EXPECT_EQ(recorder.copiedTexts, Calls{"名字.txt"});
    ASSERT_EQ(recorder.fileDialogs.size(), 1u);
    ExpectOpenFileName(recorder.fileDialogs[0],
                       {.function = op.function,
                        .filter = "\0Text\0*.txt\0All\0*.*\0\0"s,
                        .file = FileBufferHolding("名字.txt"),
                        .fileTitle = op.fileTitle,
                        .initialDir = "C:\\起点",
                        .title = "标题",
                        .defExt = "txt",
                        .flags = 0x80000},
                       recorder.activeWindow);
  }
}

// Each variant must give null members, an empty copied name and the bare "\0\0" filter.
TEST(SingleFileDialogs, LeftOutAndEmptyParametersGiveNullMembers) {
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    // Left out; given empty (or false); given texts that end before their first byte.
    const std::function<void(const FileDialog&)> variants[] = {
        [&op](const FileDialog& d) { op.call(d, {}, {}, {}, {}, {}, {}); },
        [&op](const FileDialog& d) { op.call(d, false, ""s, ""s, ""s, ""s, ""s); },
        [&op](const FileDialog& d) {
          // Texts starting with a NUL are cut there, so they count as empty and give the same
          // members as leaving them out.
          op.call(d, {}, "\0title"s, "\0name"s, "\0*.*"s, "\0dir"s, "\0ext"s);
        },
    };
    for (const auto& variant : variants) {
      DialogRecorder recorder;
      variant(FileDialog(recorder.Backend()));
      EXPECT_EQ(recorder.calls, (Calls{"GetActiveWindow", "lstrcpyA", op.function}));
      EXPECT_EQ(recorder.copiedTexts, Calls{""});
      ASSERT_EQ(recorder.fileDialogs.size(), 1u);
      ExpectOpenFileName(recorder.fileDialogs[0],
                         {.function = op.function,
                          .filter = "\0\0"s,  // never null
                          .file = EmptyFileBuffer(),
                          .fileTitle = op.fileTitle,
                          .flags = 0x80000},
                         recorder.activeWindow);
    }
  }
}

// Each boolean adds one bit to OFN_EXPLORER: createPrompt 0x2000, fileMustExist 0x1000,
// pathMustExist 0x800, noChangeDir 0x8, all four 0x83808. False adds nothing, like left out.
TEST(OpenFile, EachBooleanAddsItsFlag) {
  struct Case {
    Flag createPrompt, fileMustExist, pathMustExist, noChangeDir;
    DWORD flags;
  } cases[] = {
      {{}, {}, {}, {}, 0x80000},
      {true, {}, {}, {}, 0x82000},
      {{}, true, {}, {}, 0x81000},
      {{}, {}, true, {}, 0x80800},
      {{}, {}, {}, true, 0x80008},
      {true, true, true, true, 0x83808},
      {false, false, false, false, 0x80000},
  };
  for (const auto& c : cases) {
    DialogRecorder recorder;
    FileDialog(recorder.Backend())
        .OpenFile({}, {}, {}, {}, {}, {}, c.createPrompt, c.fileMustExist, c.pathMustExist,
                  c.noChangeDir);
    ASSERT_EQ(recorder.fileDialogs.size(), 1u);
    EXPECT_EQ(recorder.fileDialogs[0].members.Flags, c.flags);
  }
}

// overwritePrompt adds 0x2, so all three give 0x80000 | 0x800 | 0x8 | 0x2 = 0x8080A. No parameter
// can set fileMustExist's 0x1000.
TEST(SaveFile, EachBooleanAddsItsFlagAndNeverFileMustExist) {
  struct Case {
    Flag overwritePrompt, pathMustExist, noChangeDir;
    DWORD flags;
  } cases[] = {
      {{}, {}, {}, 0x80000},
      {true, {}, {}, 0x80002},  // the seventh parameter is
                                // overwritePrompt
      {{}, true, {}, 0x80800},
      {{}, {}, true, 0x80008},
      {true, true, true, 0x8080A},
      {false, false, false, 0x80000},
  };
  for (const auto& c : cases) {
    DialogRecorder recorder;
    FileDialog(recorder.Backend())
        .SaveFile({}, {}, {}, {}, {}, {}, c.overwritePrompt, c.pathMustExist, c.noChangeDir);
    ASSERT_EQ(recorder.fileDialogs.size(), 1u);
    EXPECT_EQ(recorder.fileDialogs[0].members.Flags, c.flags);
  }
}

// The preview names differ between the operations: OpenFile uses GetOpenFileNamePreview, SaveFile
// uses GetSaveFileNamePreviewA.
TEST(SingleFileDialogs, PreviewChoosesTheDialogFunction) {
  for (const auto& op : kOperations) {
    for (const Flag preview : {Flag{}, Flag{false}, Flag{true}}) {
      DialogRecorder recorder;
      op.call(FileDialog(recorder.Backend()), preview, {}, {}, {}, {}, {});
      const char* expected = preview.value_or(false) ? op.previewFunction : op.function;
      EXPECT_EQ(recorder.calls, (Calls{"GetActiveWindow", "lstrcpyA", expected}))
          << op.name << " preview " << ::testing::PrintToString(preview);
    }
  }
}

// A zero result gives "" whatever the buffer holds, and any non-zero one, 7 included, counts as
// confirmed. The buffer is read up to its first NUL, so an old tail after it is dropped.
TEST(SingleFileDialogs, ResultRule) {
  struct Case {
    const char* what;
    BOOL result;
    std::string buffer;  // what the dialog leaves in the file buffer
    std::string expected;
  } cases[] = {
      {"cancel gives empty although the buffer holds a name", 0, "D:\\chosen.txt", ""},
      {"cancel with the buffer as it was", 0, "", ""},
      {"the path up to its NUL", 1, "D:\\chosen.txt\0old tail"s, "D:\\chosen.txt"},
      {"a Chinese path", 1, "D:\\目录\\文件.txt", "D:\\目录\\文件.txt"},
      {"254 bytes come back whole", 1, std::string(254, 'p'), std::string(254, 'p')},
      {"a non-zero result other than 1", 7, "E:\\x", "E:\\x"},
  };
  for (const auto& op : kOperations) {
    for (const auto& c : cases) {
      DialogRecorder recorder;
      recorder.fileAnswer = {c.result, c.buffer};
      // fileName is given: a cancel must not hand it back.
      const std::string result =
          op.call(FileDialog(recorder.Backend()), {}, {}, "D:\\given.txt"s, {}, {}, {});
      EXPECT_EQ(result, c.expected) << op.name << ": " << c.what;
      EXPECT_TRUE(recorder.faults.empty()) << op.name << ": " << c.what;
    }
  }
}

// The name is cut to 254 bytes so the 255th stays NUL. A 253-byte name is kept whole, since substr
// stops at its end. Letters cycle a to z, so a cut at the wrong offset changes the last byte.
TEST(SingleFileDialogs, LongFileNameIsCutToTheBuffer) {
  for (const auto& op : kOperations) {
    for (const std::size_t length : {253u, 254u, 255u, 256u, 1000u}) {
      SCOPED_TRACE(std::string(op.name) + " " + std::to_string(length));
      std::string name(length, 'n');
      for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>('a' + i % 26);
      DialogRecorder recorder;
      op.call(FileDialog(recorder.Backend()), {}, {}, name, {}, {}, {});

      const std::string kept = name.substr(0, 254);
      EXPECT_EQ(recorder.copiedTexts, Calls{kept});
      ASSERT_EQ(recorder.fileDialogs.size(), 1u);
      // 255 bytes, the last of them the NUL, whatever the name's length.
      EXPECT_EQ(recorder.fileDialogs[0].file, FileBufferHolding(kept));
      EXPECT_EQ(recorder.fileDialogs[0].members.nMaxFile, 255u);
    }
  }
}

// The second call leaves every text out; nothing from the first call's texts or from the name its
// dialog left in the buffer may reach the second structure.
TEST(SingleFileDialogs, CallsAreIndependent) {
  for (const auto& op : kOperations) {
    DialogRecorder recorder;
    recorder.fileAnswer = {1, "D:\\first.txt"};
    const FileDialog dialog(recorder.Backend());
    EXPECT_EQ(op.call(dialog, {}, "t"s, "first"s, "*.a"s, "D:\\"s, "a"s), "D:\\first.txt");
    recorder.fileAnswer = {0, ""};
    EXPECT_EQ(op.call(dialog, {}, {}, {}, {}, {}, {}), "") << op.name;

    ASSERT_EQ(recorder.fileDialogs.size(), 2u);
    const auto& second = recorder.fileDialogs[1];
    // The first dialog left "D:\\first.txt" in its buffer, yet the second buffer starts empty.
    EXPECT_EQ(second.file, EmptyFileBuffer()) << op.name;
    EXPECT_EQ(second.filter, "\0\0"s) << op.name;
    EXPECT_EQ(second.title, std::nullopt) << op.name;
    EXPECT_EQ(second.initialDir, std::nullopt) << op.name;
    EXPECT_EQ(second.defExt, std::nullopt) << op.name;
  }
}

// Copy must return a distinct object of exactly FileDialog, not a subclass, whose calls still land
// in the same recorder.
TEST(FileDialogObject, CopyTalksToTheSamePlatform) {
  DialogRecorder recorder;
  recorder.fileAnswer = {1, "D:\\copy.txt"};
  const FileDialog original(recorder.Backend());
  const std::unique_ptr<FileDialog> copy = original.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &original);
  EXPECT_EQ(typeid(*copy), typeid(FileDialog));
  EXPECT_EQ(copy->OpenFile(), "D:\\copy.txt");
  EXPECT_EQ(recorder.calls, (Calls{"GetActiveWindow", "lstrcpyA", "GetOpenFileNameA"}));
}

}  // namespace
}  // namespace chenglan
