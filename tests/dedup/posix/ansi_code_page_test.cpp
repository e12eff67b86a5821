// The character set the environment names decides whether lists of bytes are
// matched as GBK; a GBK locale is built for the test where the system has none.
#include "system/ansi_code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "temp_dir.h"

// glibc keeps what it reads of a locale loaded from LOCPATH for the life of
// the process, even after freelocale: the leak checker is told it is no leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace chenglan {
namespace {

// Sets or clears an environment variable for the scope, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AnsiCodePage, OnlyAGbkCharacterSetIsGbk) {
  testing::TempDir dir;
  const std::string command =
      "localedef -f GBK -i zh_CN '" + dir.Path("zh_CN.GBK") + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a GBK locale";
  const ScopedEnv path("LOCPATH", dir.Dir().c_str());
  const ScopedEnv type("LC_CTYPE", nullptr);
  const ScopedEnv lang("LANG", nullptr);
  struct Case {
    const char* locale;
    bool gbk;
  };
  for (const Case c : {Case{"zh_CN.GBK", true}, Case{"C", false}, Case{"C.UTF-8", false},
                       Case{"no_SUCH.locale", false}}) {
    const ScopedEnv all("LC_ALL", c.locale);
    EXPECT_EQ(AnsiCodePageIsGbk(), c.gbk) << c.locale;
  }
}

}  // namespace
}  // namespace chenglan
