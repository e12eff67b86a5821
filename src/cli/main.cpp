// chenglan-dedup-cli [--mode 1|2] [--line-ends auto|crlf|lf] [--union] [-o OUTPUT]
//                    [--memory SIZE] [--temp-dir DIR] [-q] [--order sorted|first|last|count]
//                    [-i] [--trim] [--fold-width] [--skip-empty] [--encoding E] [-c] [-d|-u]
//                    [--removed FILE] [--stats] FILE...
#include "cli_environment.h"
#include "cli_run.h"
#include "program_start.h"

int main(int argc, char** argv) {
  chenglan::FileSystem& files = chenglan::app::StartProgram();
  const chenglan::cli::CliEnvironment env = chenglan::cli::ProcessEnvironment(files);
  return chenglan::cli::CliMain({argv + 1, argv + argc}, env);
}
