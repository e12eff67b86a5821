#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <initializer_list>

#include "system/ansi_code_page.h"

namespace chenglan {

bool AnsiCodePageIsGbk() {
  // The character set the environment names (LC_ALL, LC_CTYPE, LANG), read
  // without setlocale: the process's own locale stays "C", which the runs
  // rely on.
  const locale_t named = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (named == locale_t{}) return false;
  const char* set = nl_langinfo_l(CODESET, named);
  bool gbk = false;
  for (const char* name : {"GBK", "GB2312", "GB18030", "CP936"}) {
    if (set != nullptr && strcasecmp(set, name) == 0) gbk = true;
  }
  freelocale(named);
  return gbk;
}

}  // namespace chenglan
