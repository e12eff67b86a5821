// The manifests inside both programs, read back from the .exe files the way the
// loader finds them: the user's own rights (no file virtualisation), the
// systems they were made for, and the window's scaling.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Expected {
  const char* environmentName;
  const char* fileName;
  bool window;  // the window asks for the common controls' style and GDI scaling
};

const Expected kPrograms[] = {{"CHENGLAN_PROGRAM", "chenglan-dedup.exe", true},
                              {"CHENGLAN_CLI", "chenglan-dedup-cli.exe", false}};

// Windows Vista, 7, 8, 8.1 and 10 (which 11 shares).
const char* const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};

// The manifest the loader uses for a process: resource 1 of type RT_MANIFEST.
std::string ManifestOf(const std::string& path) {
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return {};
  std::string text;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (found != nullptr) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    if (bytes != nullptr) text.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The attributes of every element named `name`, each as its text up to '>'.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  for (size_t at = xml.find("<" + name); at != std::string::npos;
       at = xml.find("<" + name, at + 1)) {
    const size_t after = at + 1 + name.size();
    if (after < xml.size() && xml[after] != ' ' && xml[after] != '>' && xml[after] != '\n')
      continue;  // a longer name that begins the same
    found.push_back(xml.substr(at, xml.find('>', at) - at + 1));
  }
  return found;
}

// The text between <name ...> and </name>, or "<absent>".
std::string ElementText(const std::string& xml, const std::string& name) {
  const auto elements = Elements(xml, name);
  if (elements.empty()) return "<absent>";
  const size_t open = xml.find(elements.front()) + elements.front().size();
  const size_t close = xml.find("</" + name + ">", open);
  return close == std::string::npos ? "<unclosed>" : xml.substr(open, close - open);
}

TEST(ManifestTest, BothProgramsRunWithTheUsersRightsOnTheSystemsTheyKnow) {
  for (const Expected& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    const char* path = std::getenv(program.environmentName);
    ASSERT_NE(path, nullptr) << program.environmentName << " is not set";
    const std::string xml = ManifestOf(path);
    ASSERT_FALSE(xml.empty()) << "no manifest in " << path;

    // Exactly one execution level, asInvoker, inside the trust information.
    const auto levels = Elements(xml, "requestedExecutionLevel");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_NE(levels[0].find("level=\"asInvoker\""), std::string::npos) << levels[0];
    EXPECT_NE(levels[0].find("uiAccess=\"false\""), std::string::npos) << levels[0];
    EXPECT_LT(xml.find("<trustInfo"), xml.find("<requestedExecutionLevel"));
    EXPECT_GT(xml.find("</trustInfo>"), xml.find("<requestedExecutionLevel"));

    std::vector<std::string> ids;
    for (const std::string& os : Elements(xml, "supportedOS")) {
      const size_t id = os.find("Id=\"");
      ASSERT_NE(id, std::string::npos) << os;
      ids.push_back(os.substr(id + 4, os.find('"', id + 4) - id - 4));
    }
    EXPECT_EQ(ids, std::vector<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)));

    // The window is scaled by the system, text drawn at the screen's
    // resolution; declaring itself DPI-aware would shrink its fixed layout.
    EXPECT_EQ(ElementText(xml, "gdiScaling"), program.window ? "true" : "<absent>");
    EXPECT_TRUE(Elements(xml, "dpiAware").empty());
    EXPECT_TRUE(Elements(xml, "dpiAwareness").empty());
    EXPECT_EQ(xml.find("Microsoft.Windows.Common-Controls") != std::string::npos, program.window);
  }
}

// A manifest the loader cannot read stops the program before it starts: both
// start and answer.
TEST(ManifestTest, TheLoaderAcceptsBothManifests) {
  for (const Expected& program : kPrograms) {
    SCOPED_TRACE(program.fileName);
    const char* path = std::getenv(program.environmentName);
    ASSERT_NE(path, nullptr);
    ACTCTXA context{};
    context.cbSize = sizeof(context);
    context.lpSource = path;
    context.lpResourceName = MAKEINTRESOURCEA(1);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    HANDLE made = CreateActCtxA(&context);
    EXPECT_NE(made, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (made != INVALID_HANDLE_VALUE) ReleaseActCtx(made);
  }
}

}  // namespace
