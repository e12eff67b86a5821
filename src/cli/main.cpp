// chenglan-dedup-cli [--mode 1|2] [--line-ends auto|crlf|lf] [--union] [-o OUTPUT]
//                    [--memory SIZE] [--temp-dir DIR] [-q] FILE...
#include "cli_environment.h"
#include "cli_run.h"
#include "program_start.h"

int main(int argc, char** argv) {
  chenglan::FileSystem& files = chenglan::app::StartProgram();
  const chenglan::cli::CliEnvironment env = chenglan::cli::ProcessEnvironment(files);
  return chenglan::cli::CliMain({argv + 1, argv + argc}, env);
}
